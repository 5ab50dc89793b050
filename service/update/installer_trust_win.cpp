#include "installer_trust.h"

#include <windows.h>
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstring>
#include <vector>

#include "update_rules.h"

namespace update {
namespace {

// Checked through a handle opened with read sharing only: the bytes verified
// cannot change while the check runs. WinVerifyTrust's result.
LONG SignatureResult(const std::wstring& file) {
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LONG(TRUST_E_NOSIGNATURE);
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.c_str();
    fileInfo.hFile = handle;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    LONG result = WinVerifyTrust(nullptr, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &action, &data);
    CloseHandle(handle);
    return result;
}

// Failures that may pass another day: the revocation lists could not be had.
bool TemporaryFailure(LONG result) {
    return result == LONG(CERT_E_REVOCATION_FAILURE) || result == LONG(CRYPT_E_REVOCATION_OFFLINE) ||
           result == LONG(CRYPT_E_NO_REVOCATION_CHECK);
}

// The signer's certificate is meant for signing code: its extended key usage
// names code signing.
bool ForCodeSigning(PCCERT_CONTEXT cert) {
    DWORD size = 0;
    if (!CertGetEnhancedKeyUsage(cert, 0, nullptr, &size) || size == 0) return false;
    std::vector<BYTE> buffer(size);
    auto* usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(buffer.data());
    if (!CertGetEnhancedKeyUsage(cert, 0, usage, &size)) return false;
    for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
        if (std::strcmp(usage->rgpszUsageIdentifier[i], szOID_PKIX_KP_CODE_SIGNING) == 0) return true;
    return false;
}

// The signer's certificate leads to a root this machine trusts, with every
// link's signature valid, valid now, and for signing code. WinVerifyTrust
// asks much the same on Windows; Wine's lets a chain end at a root it was
// handed inside the signature, so the program asks the chain engine itself.
bool ChainsToTrustedRoot(PCCERT_CONTEXT cert, HCERTSTORE extra) {
    LPSTR codeSigning = const_cast<LPSTR>(szOID_PKIX_KP_CODE_SIGNING);
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = &codeSigning;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, cert, nullptr, extra, &para, 0, nullptr, &chain) || !chain) return false;
    const DWORD errors = chain->TrustStatus.dwErrorStatus;
    CertFreeCertificateChain(chain);
    return (errors & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_NOT_SIGNATURE_VALID |
                      CERT_TRUST_IS_CYCLIC | CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_VALID_FOR_USAGE |
                      CERT_TRUST_IS_REVOKED)) == 0;
}

// The short name of a subject attribute ("CN", "O", ...), else its OID.
std::wstring AttributeName(const char* oid) {
    if (PCCRYPT_OID_INFO info = CryptFindOIDInfo(CRYPT_OID_INFO_OID_KEY, const_cast<char*>(oid),
                                                 CRYPT_RDN_ATTR_OID_GROUP_ID))
        if (info->pwszName && *info->pwszName) return info->pwszName;
    return std::wstring(oid, oid + std::strlen(oid));
}

// An attribute value as the name decoder leaves it (X509_NAME): texts
// written in UTF-8 or BMP as wide characters, the 8-bit string types as
// bytes; exactly cbData bytes, so an embedded NUL stays. False for types a
// publisher's name is not written in.
bool ValueText(const CERT_RDN_ATTR& attr, std::wstring& text) {
    const CERT_RDN_VALUE_BLOB& v = attr.Value;
    switch (attr.dwValueType) {
    case CERT_RDN_UTF8_STRING:
    case CERT_RDN_BMP_STRING:
        text.assign(reinterpret_cast<const wchar_t*>(v.pbData), v.cbData / sizeof(wchar_t));
        return true;
    case CERT_RDN_PRINTABLE_STRING:
    case CERT_RDN_IA5_STRING:
    case CERT_RDN_NUMERIC_STRING:
    case CERT_RDN_VISIBLE_STRING:
    case CERT_RDN_TELETEX_STRING:
        text.assign(v.pbData, v.pbData + v.cbData);
        return true;
    default:
        return false;
    }
}

// The subject's attributes, most specific first, with every character of
// each value; empty when one cannot be read.
std::vector<SubjectAttribute> SubjectOf(PCCERT_CONTEXT cert) {
    std::vector<SubjectAttribute> subject;
    CERT_NAME_INFO* name = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME, cert->pCertInfo->Subject.pbData,
                             cert->pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &name, &size))
        return subject;
    bool readable = true;
    for (DWORD r = name->cRDN; r-- > 0 && readable;) {
        const CERT_RDN& rdn = name->rgRDN[r];
        for (DWORD a = 0; a < rdn.cRDNAttr && readable; ++a) {
            SubjectAttribute attribute{AttributeName(rdn.rgRDNAttr[a].pszObjId), {}};
            readable = ValueText(rdn.rgRDNAttr[a], attribute.value);
            subject.push_back(std::move(attribute));
        }
    }
    LocalFree(name);
    if (!readable) subject.clear();
    return subject;
}

// Whether the file's signer is the publisher, for signing code, under a
// root this machine trusts.
bool SignerIsPublisher(const std::wstring& file, const std::wstring& publisher) {
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, &message, nullptr))
        return false;
    bool accepted = false;
    DWORD size = 0;
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> buffer(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            auto* signer = reinterpret_cast<CMSG_SIGNER_INFO*>(buffer.data());
            CERT_INFO wanted = {};
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            if (PCCERT_CONTEXT cert = CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                                                                 CERT_FIND_SUBJECT_CERT, &wanted, nullptr)) {
                accepted = SubjectIsPublisher(SubjectOf(cert), publisher) && ForCodeSigning(cert) &&
                           ChainsToTrustedRoot(cert, store);
                CertFreeCertificateContext(cert);
            }
        }
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
    return accepted;
}

}  // namespace

Trust InstallerTrust(const std::wstring& file, const std::wstring& publisher) {
    if (publisher.empty() || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return Trust::Refused;
    const LONG result = SignatureResult(file);
    if (result != ERROR_SUCCESS) return TemporaryFailure(result) ? Trust::Undecided : Trust::Refused;
    return SignerIsPublisher(file, publisher) ? Trust::Trusted : Trust::Refused;
}

bool InstallerSignedBy(const std::wstring& file, const std::wstring& publisher) {
    return InstallerTrust(file, publisher) == Trust::Trusted;
}

std::wstring FileVersion(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return {};
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
        length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD)
        return {};
    return FileVersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
}

bool StartInstallerSilently(const std::wstring& file) {
    // Returns once the process exists (the caller holds the file until then).
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.lpParameters = L"/S";
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
}

}  // namespace update
