// The settings functions with their files, folders and registry keys made
// explicit, so that tests can point them at their own profile.
#pragma once
#include <windows.h>

#include <string>

#include "app_settings.h"

// Default values of the service settings in oem.ini.
extern const wchar_t kDefaultCloudHost[];
extern const wchar_t kDefaultReportHost[];
extern const wchar_t kDefaultUpdateHost[];
extern const char kDefaultReportAesKey[];
extern const wchar_t kDefaultInstallerPublisher[];

// Folders from the program file and the shell's folders; creates the user
// data folder (one level) when it is missing. Leaves the credentials alone.
void FillEnvironmentFolders(AppEnvironment& env, const std::wstring& programFile,
                            const std::wstring& appDataFolder, const std::wstring& desktopFolder);
// Decodes the three credentials from the text table.
void FillEnvironmentCredentials(AppEnvironment& env);
void ReadOemSettingsFrom(AppEnvironment& env, const std::wstring& oemIniPath);

// builtInAccount: the program carries a service account; without one,
// UseHighQuality is off unless config.ini says otherwise.
void LoadAppSettingsFrom(AppSettings& settings, const std::wstring& iniPath, const std::wstring& defaultSavePath,
                         bool builtInAccount = true);
bool WriteSettingTo(const std::wstring& iniPath, const wchar_t* section, const wchar_t* key, int value);

bool IsAutorunEnabledAt(HKEY root, const wchar_t* subkey);
bool SetAutorunAt(HKEY root, const wchar_t* subkey, const std::wstring& programPath, bool on);
std::wstring ReadInstalledVersionAt(HKEY root, const wchar_t* subkey);

// Creates a folder with all missing parents; true when it exists afterwards.
bool CreateFolderTree(const std::wstring& folder);
std::wstring ProgramFilePath();
