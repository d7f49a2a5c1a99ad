; The Windows installer: the deployed viewer with its demo views beside it, a
; Start menu shortcut that starts it in its own folder, an uninstaller and the
; entry under Apps and Features. scripts/windows builds it in two steps:
;
;   makensis -DUNINSTALLER_MAKER=make-uninstaller.exe -DFILELIST=uninstall-files.nsh
;            -DVERSION=1.0.0 -DICON=quillmark.ico quillmark.nsi
;       a program that only writes the uninstaller beside itself (run under
;       Wine), so that the uninstaller has a description of its own and can be
;       signed before it goes into the installer;
;   makensis -DOUTFILE=setup.exe -DUNINSTALLER=uninstall.exe -DSOURCE=folder
;            -DSIZE_KB=... -DVERSION=1.0.0 -DICON=quillmark.ico quillmark.nsi
;       the installer itself.
;
; `setup.exe /S` installs silently. On Windows older than 10 version 1809, or
; 32-bit, it refuses with a message (none when silent) and exit status 1150
; (ERROR_OLD_WIN_VERSION). The installer installs for every user, into Program
; Files and HKLM, and the uninstaller removes it from there: both manifests ask
; for an administrator's rights, and run without them (UAC turned off, a
; standard user) both refuse with exit status 740 (ERROR_ELEVATION_REQUIRED)
; rather than fail file by file.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestSupportedOS Win10

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "WinVer.nsh"
!include "x64.nsh"

!define NAME "H.248 TestSuite Quillmark"
!define PUBLISHER "The Quillmark developers"
!define DESCRIPTION "Viewer for the results of an H.248 conformance test suite"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmark"
!searchparse "${VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "." VERSION_PATCH

Name "${NAME}"
InstallDir "$PROGRAMFILES64\Quillmark"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

VIProductVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
VIFileVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT licence, the Quillmark developers"

; The uninstaller is written by its maker and has the maker's manifest.
RequestExecutionLevel admin
!ifdef UNINSTALLER_MAKER
    OutFile "${UNINSTALLER_MAKER}"
    VIAddVersionKey "FileDescription" "${NAME} ${VERSION} uninstaller"
    VIAddVersionKey "OriginalFilename" "uninstall.exe"
!else
    OutFile "${OUTFILE}"
    VIAddVersionKey "FileDescription" "${NAME} ${VERSION} installer"
    VIAddVersionKey "OriginalFilename" "quillmark-${VERSION}-setup.exe"
!endif

!ifdef UNINSTALLER_MAKER
    !insertmacro MUI_UNPAGE_CONFIRM
    !insertmacro MUI_UNPAGE_INSTFILES
!else
    !insertmacro MUI_PAGE_LICENSE "${SOURCE}\LICENSE.txt"
    !insertmacro MUI_PAGE_DIRECTORY
    !insertmacro MUI_PAGE_INSTFILES
!endif
!insertmacro MUI_LANGUAGE "English"

; What both do first: refuse without an administrator's rights, then work on
; the machine's 64-bit registry and the folders of all users.
!macro PER_MACHINE WHAT
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        MessageBox MB_OK|MB_ICONSTOP "${WHAT} ${NAME} needs an administrator's rights: nothing was changed." /SD IDOK
        SetErrorLevel 740
        Quit
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
!macroend

Function .onInit
!ifdef UNINSTALLER_MAKER
    WriteUninstaller "$EXEDIR\uninstall.exe"
    SetErrorLevel 0
    Quit
!else
    ; What Qt 6.4 runs on: 64-bit Windows 10 from version 1809 (build 17763), or 11.
    ${IfNot} ${RunningX64}
    ${OrIfNot} ${AtLeastWin10}
    ${OrIfNot} ${AtLeastBuild} 17763
        MessageBox MB_OK|MB_ICONSTOP "${NAME} ${VERSION} needs 64-bit Windows 10 version 1809 or later.$\r$\n$\r$\nThis Windows is older, or 32-bit: nothing was installed." /SD IDOK
        SetErrorLevel 1150
        Quit
    ${EndIf}
    !insertmacro PER_MACHINE "Installing"
!endif
FunctionEnd

!ifdef UNINSTALLER_MAKER
; An installer has a section; this one's never runs (.onInit quits first).
Section
SectionEnd

Function un.onInit
    !insertmacro PER_MACHINE "Removing"
FunctionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\${NAME}.lnk"
    ; Only what the installer put there, so that nothing of the user's is lost.
    !include "${FILELIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
!else
Section "Install"
    SetOutPath "$INSTDIR"
    File /r "${SOURCE}\*.*"
    ; Made beforehand (and signed where the build signs), as it was built.
    File "/oname=uninstall.exe" "${UNINSTALLER}"

    ; The viewer reads its views from the folder it is started in: the shortcut
    ; starts it in its own, beside the demo views (the out path is the start
    ; folder).
    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\quillmark.exe" "" \
        "$INSTDIR\quillmark.exe" 0 SW_SHOWNORMAL "" "${DESCRIPTION}"

    ; InstallDate as YYYYMMDD, in local time.
    ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Comments" "${DESCRIPTION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\README.txt"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Readme" "$INSTDIR\README.txt"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quillmark.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd
!endif
