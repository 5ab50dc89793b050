// WinINet pieces shared by the update service and the usage reports.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

namespace wininet {

// Closes a WinINet handle at the end of its scope.
struct Handle {
    HINTERNET h;
    ~Handle() {
        if (h) InternetCloseHandle(h);
    }
};

// Host, port and path of an http URL.
struct UrlParts {
    wchar_t host[261] = {};
    wchar_t path[261] = {};
    INTERNET_PORT port = 0;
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
    return true;
}

}  // namespace wininet
