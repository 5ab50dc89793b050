; KovaOCRSetup.exe: installs kovaOCR for all users of the machine into
; Program Files (64-bit view of the registry), writes what the program reads
; at start, and starts it with "/install". The uninstaller reports with
; "/uninstall" and removes what was installed; the user's settings stay
; unless asked for, recognition results are never touched.
;
; Defines given by installer/package: VERSION (a.b.c.d), STAGE (the files
; to install), UNINSTALL_LIST (deletes for them), OUTFILE, COMPRESSOR, ICON;
; optional SIGN_COMMAND (signs a file in place), PARTNER_ID, UPDATE_HOST,
; UPDATE_HTTPS, REPORT_HOST, INSTALLER_PUBLISHER.
;
; Command line (besides /S and /D=folder):
;   /AUTORUN=0|1   start with Windows (default: as before on an update, else 1)
;   /PARTNER=id    partner id written to oem.ini
;   /NORUN         do not start the program at the end of a silent install
; Uninstaller: /REMOVEDATA also removes the user's settings in silent mode.

Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID ${COMPRESSOR}

!ifdef SIGN_COMMAND
  !finalize '"${SIGN_COMMAND}" "%1"' = 0
  !uninstfinalize '"${SIGN_COMMAND}" "%1"' = 0
!endif

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WinMessages.nsh
!include x64.nsh

!define PRODUCT "KovaOCR文字识别"
!define REG_APP "Software\KovaOCR"
!define REG_UNINSTALL "Software\Microsoft\Windows\CurrentVersion\Uninstall\KovaOCR"
!define REG_RUN "Software\Microsoft\Windows\CurrentVersion\Run"
!define MAIN_WINDOW_CLASS "KovaOCRWindowClass"
!ifndef PARTNER_ID
  !define PARTNER_ID "0"
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KovaOCR"
BrandingText "KovaOCR ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

Var PreviousVersion
Var Partner
Var NoRun

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "立即运行 ${PRODUCT}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\THIRD-PARTY-NOTICES.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "查看第三方软件声明"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "KovaOCR"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "KovaOCR"

; Ends a running kovaOCR (the system menu's close ends it whatever its
; close-to-tray setting says) and waits up to ten seconds for it.
!macro CLOSE_PROGRAM un
Function ${un}CloseProgram
  Push $0
  Push $1
  StrCpy $1 0
  ${Do}
    FindWindow $0 "${MAIN_WINDOW_CLASS}"
    ${If} $0 == 0
      ${ExitDo}
    ${EndIf}
    SendMessage $0 ${WM_SYSCOMMAND} 0xF060 0 /TIMEOUT=2000
    Sleep 250
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 40
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro CLOSE_PROGRAM ""
!insertmacro CLOSE_PROGRAM "un."

Function StartProgram
  Exec '"$INSTDIR\kovaOCR.exe" /install'
FunctionEnd

; The neural recognition's runtime (ONNX Runtime) needs the Visual C++
; runtime of the system; it is not installed from here, and is never looked
; for anywhere but the system folder. Without it the other engine reads every
; picture: say so.
Function CheckVisualCppRuntime
  ${IfNot} ${FileExists} "$SYSDIR\MSVCP140.dll"
  ${OrIfNot} ${FileExists} "$SYSDIR\MSVCP140_1.dll"
  ${OrIfNot} ${FileExists} "$SYSDIR\VCRUNTIME140.dll"
  ${OrIfNot} ${FileExists} "$SYSDIR\VCRUNTIME140_1.dll"
    MessageBox MB_ICONEXCLAMATION "这台电脑没有安装 Microsoft Visual C++ 运行库（x64）。$\r$\n没有它，本地识别只能使用基本引擎，准确率较低。$\r$\n请从微软网站安装“Visual C++ Redistributable (x64)”后重新启动 ${PRODUCT}。" /SD IDOK
  ${EndIf}
FunctionEnd

; The program folder's own permissions, whatever folder it is: programs in it
; later run with administrator rights (the uninstaller, an update), so only
; administrators and the system may change it; users read and run.
Function ProtectProgramFolder
  ; D:P  protected (nothing inherited from a folder a user may change);
  ; BA, SY full control; BU read and execute; inherited by what is below.
  System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)", i 1, *p .r1, p 0) i .r0'
  ${If} $0 = 0
    MessageBox MB_ICONSTOP "无法设置安装文件夹的权限。" /SD IDOK
    Abort
  ${EndIf}
  System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i .r2, *p .r3, *i .r4) i .r0'
  ; SE_FILE_OBJECT; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION
  System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i 1, i 0x80000004, p 0, p 0, p r3, p 0) i .r0'
  System::Call 'kernel32::LocalFree(p r1)'
  ${If} $0 <> 0
    MessageBox MB_ICONSTOP "无法设置安装文件夹的权限（错误 $0）。" /SD IDOK
    Abort
  ${EndIf}
FunctionEnd

Section "-Program" SecProgram
  SetShellVarContext all
  Call CloseProgram
  ; Files are replaced one by one; nothing is removed recursively from a
  ; folder the user may have typed.
  SetOutPath "$INSTDIR"
  Call ProtectProgramFolder
  SetOverwrite on
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\uninst.exe"

  ; oem.ini: the partner id, and the operator's service settings when this
  ; installer carries them; values an operator set before stay otherwise.
  ReadINIStr $0 "$INSTDIR\oem.ini" "Partner" "Id"
  ${If} $Partner != ""
    WriteINIStr "$INSTDIR\oem.ini" "Partner" "Id" $Partner
  ${ElseIf} $0 == ""
    WriteINIStr "$INSTDIR\oem.ini" "Partner" "Id" "${PARTNER_ID}"
  ${EndIf}
  !ifdef UPDATE_HOST
    WriteINIStr "$INSTDIR\oem.ini" "Service" "UpdateHost" "${UPDATE_HOST}"
  !endif
  !ifdef UPDATE_HTTPS
    WriteINIStr "$INSTDIR\oem.ini" "Service" "UpdateHttps" "${UPDATE_HTTPS}"
  !endif
  !ifdef REPORT_HOST
    WriteINIStr "$INSTDIR\oem.ini" "Service" "ReportHost" "${REPORT_HOST}"
  !endif
  !ifdef INSTALLER_PUBLISHER
    WriteINIStr "$INSTDIR\oem.ini" "Service" "InstallerPublisher" "${INSTALLER_PUBLISHER}"
  !endif

  WriteRegStr HKLM "${REG_APP}" "Version" "${VERSION}"
  WriteRegStr HKLM "${REG_APP}" "InstallPath" "$INSTDIR"
  WriteRegStr HKLM "${REG_APP}" "InstallerName" "$EXEFILE"
  ${If} $PreviousVersion == ""
    WriteRegDWORD HKCU "${REG_APP}" "SendInstallMessage" 1
  ${EndIf}

  WriteRegStr HKLM "${REG_UNINSTALL}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${REG_UNINSTALL}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${REG_UNINSTALL}" "Publisher" "KovaOCR"
  WriteRegStr HKLM "${REG_UNINSTALL}" "DisplayIcon" "$INSTDIR\kovaOCR.exe"
  WriteRegStr HKLM "${REG_UNINSTALL}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${REG_UNINSTALL}" "UninstallString" '"$INSTDIR\uninst.exe"'
  WriteRegStr HKLM "${REG_UNINSTALL}" "QuietUninstallString" '"$INSTDIR\uninst.exe" /S'
  WriteRegDWORD HKLM "${REG_UNINSTALL}" "NoModify" 1
  WriteRegDWORD HKLM "${REG_UNINSTALL}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${REG_UNINSTALL}" "EstimatedSize" "$0"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\kovaOCR.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\卸载 ${PRODUCT}.lnk" "$INSTDIR\uninst.exe"
  Call CheckVisualCppRuntime
SectionEnd

Section "桌面快捷方式" SecDesktop
  SetShellVarContext all
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\kovaOCR.exe"
SectionEnd

Section "开机自动启动" SecAutorun
  ; The program's own form of the value: the quoted path, a space, "/autorun".
  WriteRegStr HKCU "${REG_RUN}" "KovaOCR" '"$INSTDIR\kovaOCR.exe" /autorun'
SectionEnd

Section "-Finish"
  ${IfNot} ${SectionIsSelected} ${SecAutorun}
    DeleteRegValue HKCU "${REG_RUN}" "KovaOCR"
  ${EndIf}
  ${If} ${Silent}
  ${AndIf} $NoRun == 0
    Call StartProgram
  ${EndIf}
SectionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} 需要 64 位 Windows。" /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  ReadRegStr $PreviousVersion HKLM "${REG_APP}" "Version"
  ; An update goes where the program is (unless /D= named a folder).
  ReadRegStr $0 HKLM "${REG_APP}" "InstallPath"
  ${If} $0 != ""
  ${AndIf} $INSTDIR == "$PROGRAMFILES64\KovaOCR"
    StrCpy $INSTDIR $0
  ${EndIf}

  ${GetParameters} $R0
  StrCpy $Partner ""
  ClearErrors
  ${GetOptions} $R0 "/PARTNER=" $Partner
  StrCpy $NoRun 0
  ClearErrors
  ${GetOptions} $R0 "/NORUN" $1
  ${IfNot} ${Errors}
    StrCpy $NoRun 1
  ${EndIf}

  ; Start with Windows: kept as it was on an update, on by default otherwise.
  ${If} $PreviousVersion != ""
    ClearErrors
    ReadRegStr $1 HKCU "${REG_RUN}" "KovaOCR"
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecAutorun}
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/AUTORUN=" $1
  ${IfNot} ${Errors}
    ${If} $1 == "0"
      !insertmacro UnselectSection ${SecAutorun}
    ${Else}
      !insertmacro SelectSection ${SecAutorun}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  Call un.CloseProgram
  ${If} ${FileExists} "$INSTDIR\kovaOCR.exe"
    ExecWait '"$INSTDIR\kovaOCR.exe" /uninstall'
  ${EndIf}
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\oem.ini"
  Delete "$INSTDIR\uninst.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\卸载 ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$DESKTOP\${PRODUCT}.lnk"

  DeleteRegKey HKLM "${REG_UNINSTALL}"
  DeleteRegKey HKLM "${REG_APP}"
  DeleteRegValue HKCU "${REG_RUN}" "KovaOCR"

  ; The user's folder: a downloaded installer goes; settings and logs only
  ; when the user wants them gone. Results live elsewhere and stay.
  SetShellVarContext current
  Delete "$APPDATA\KovaOCR\KovaOCRSetup.exe"
  Delete "$APPDATA\KovaOCR\KovaOCRSetup.exe.upd"
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/REMOVEDATA" $1
  ${If} ${Errors}
    MessageBox MB_YESNO|MB_ICONQUESTION "是否同时删除您的设置和日志？（识别结果不会被删除）" /SD IDNO IDNO keep
  ${EndIf}
  Call un.RemoveUserData
  DeleteRegKey HKCU "${REG_APP}"
  keep:
SectionEnd

; $0: 1 when the path on the stack is a folder of its own, not a link
; (junction, symbolic link) to somewhere else; 0 otherwise.
Function un.IsPlainFolder
  Exch $1
  System::Call 'kernel32::GetFileAttributesW(w r1) i .r0'
  ${If} $0 = -1
    StrCpy $0 0
  ${Else}
    IntOp $0 $0 & 0x410  ; FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT
    ${If} $0 = 0x10
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Pop $1
FunctionEnd

; The user's folder, which the user can change while this runs with
; administrator rights: only the files the program writes there go, one by
; one, never recursively and never through a link to another folder.
Function un.RemoveUserData
  Push "$APPDATA\KovaOCR"
  Call un.IsPlainFolder
  ${If} $0 <> 1
    Return
  ${EndIf}
  Delete "$APPDATA\KovaOCR\config.ini"
  Delete "$APPDATA\KovaOCR\run.log"
  Delete "$APPDATA\KovaOCR\Error.tmp"
  Delete "$APPDATA\KovaOCR\cd.dat"
  ; What an interrupted local recognition left: prepared pictures and their side files.
  Delete "$APPDATA\KovaOCR\recog*.bmp"
  Delete "$APPDATA\KovaOCR\recog*.txt"
  Delete "$APPDATA\KovaOCR\recog*.TRC"
  Delete "$APPDATA\KovaOCR\recog*.Sim"
  Delete "$APPDATA\KovaOCR\recog*.Chr"
  Push "$APPDATA\KovaOCR\Pasted"
  Call un.IsPlainFolder
  ${If} $0 = 1
    Delete "$APPDATA\KovaOCR\Pasted\paste-*.png"
    RMDir "$APPDATA\KovaOCR\Pasted"
  ${EndIf}
  RMDir "$APPDATA\KovaOCR"
FunctionEnd
