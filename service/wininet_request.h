// WinINet pieces shared by the update service and the usage reports.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <cwchar>
#include <initializer_list>
#include <string>

namespace wininet {

// Closes a WinINet handle at the end of its scope.
struct Handle {
    HINTERNET h;
    ~Handle() {
        if (h) InternetCloseHandle(h);
    }
};

// Host, port and path of an http or https URL.
struct UrlParts {
    wchar_t host[261] = {};
    wchar_t path[261] = {};
    INTERNET_PORT port = 0;
    bool secure = false;  // https: the request needs INTERNET_FLAG_SECURE
};

// False when the URL does not parse or a part is too long.
inline bool CrackUrl(const std::wstring& url, UrlParts& out) {
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = out.host;
    parts.dwHostNameLength = 261;
    parts.lpszUrlPath = out.path;
    parts.dwUrlPathLength = 261;
    if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return false;
    out.port = parts.nPort;
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    return true;
}

// Connect, send and receive time-outs of one session: how long a single
// step may wait for the peer.
inline void SetTimeouts(HINTERNET session, DWORD ms) {
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(session, option, &ms, sizeof ms);
}

// The Content-Length of an answer as a 64-bit number; false when there is
// none or it is not a number.
inline bool ContentLength(HINTERNET request, unsigned long long& length) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr) || !text[0]) return false;
    wchar_t* end = nullptr;
    length = wcstoull(text, &end, 10);
    return end && *end == 0;
}

}  // namespace wininet
