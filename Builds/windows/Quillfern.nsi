; The Windows setup program: puts the VST3 bundle and the CLAP module in the
; folders their formats fix, the VST 2 module in a folder the user chooses (by default the one
; hosts register), and registers an uninstaller that takes away exactly what
; was installed. Built by makensis from the Windows build (cmake/WindowsSetup.cmake):
;   makensis -DVERSION=1.0.1 -DMANUFACTURER=... -DVST2_MODULE=... -DVST3_MODULE=...
;            -DCLAP_MODULE=... -DLICENSE_FILE=... -DOUTFILE=... Quillfern.nsi
; Silent: setup.exe /S [/D=folder for the VST 2 module]; uninstall: "Uninstall Quillfern.exe" /S

Unicode true
; A 64-bit setup for 64-bit modules: a 32-bit Windows refuses to start it,
; with its own message that the program does not run on this Windows.
Target amd64-unicode
; One solid stream whose dictionary spans the modules: the editor pictures
; that each carries are stored once.
SetCompressor /SOLID lzma
SetCompressorDictSize 64
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh

!define PRODUCT "Quillfern"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SETUP_FOLDER "$PROGRAMFILES64\${MANUFACTURER}\${PRODUCT}"
!define UNINSTALLER "Uninstall ${PRODUCT}.exe"
!define VST3_BUNDLE "$COMMONFILES64\VST3\${PRODUCT}.vst3"
!define CLAP_FOLDER "$COMMONFILES64\CLAP"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${MANUFACTURER} ${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "CompanyName" "${MANUFACTURER}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${MANUFACTURER}"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "${PRODUCT} is free software under the GNU General Public License, version 3 or later."
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipVst2FolderUnlessChosen
!define MUI_PAGE_HEADER_TEXT "Choose the VST 2 Folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose where your host looks for VST 2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will put the VST 2 plug-in (${PRODUCT}.dll) in the folder below. Choose the folder your host scans for VST 2 plug-ins. (The VST3 plug-in always goes to $COMMONFILES64\VST3 and the CLAP plug-in to ${CLAP_FOLDER}, where every host of those formats looks.)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Folder for VST 2 plug-ins"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetRegView 64
  ; /D= chooses the VST 2 folder; otherwise the one hosts register, or the usual one.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR HKLM "SOFTWARE\VST" "VSTPluginsPath"
  ${EndIf}
  ${If} $INSTDIR == ""
    StrCpy $INSTDIR "$PROGRAMFILES64\VSTPlugins"
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

; Takes away what the install recorded in the uninstall key: the modules, the
; folders it created once they are empty, and the key. Files of others stay.
!macro RemoveRecordedInstall un
Function ${un}RemoveRecordedInstall
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Vst2Folder"
  ${If} $0 != ""
    Delete "$0\${PRODUCT}.dll"
    ; The folders made for the module, from its own up to the outermost one
    ; the install made; each goes only when empty.
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "CreatedVst2Folder"
    StrLen $3 $1
    StrCpy $4 $0 $3
    ${If} $1 != ""
    ${AndIf} $4 == $1
      StrCpy $2 $0
      ${Do}
        RMDir "$2"
        ${If} $2 == $1
          ${Break}
        ${EndIf}
        ${GetParent} $2 $2
      ${LoopUntil} $2 == ""
    ${EndIf}
  ${EndIf}
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "Vst3"
  ${If} $1 == 1
    Delete "${VST3_BUNDLE}\Contents\x86_64-win\${PRODUCT}.vst3"
    RMDir "${VST3_BUNDLE}\Contents\x86_64-win"
    RMDir "${VST3_BUNDLE}\Contents"
    RMDir "${VST3_BUNDLE}"
    ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder"
    ${If} $1 == 1
      RMDir "$COMMONFILES64\VST3"
    ${EndIf}
  ${EndIf}
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "Clap"
  ${If} $1 == 1
    Delete "${CLAP_FOLDER}\${PRODUCT}.clap"
    ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "CreatedClapFolder"
    ${If} $1 == 1
      RMDir "${CLAP_FOLDER}"
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
FunctionEnd
!macroend
!insertmacro RemoveRecordedInstall ""
!insertmacro RemoveRecordedInstall "un."

; An earlier install is taken away first, wherever its files went, so that
; installing again leaves one copy of each file.
Section "-Earlier install"
  Call RemoveRecordedInstall
  SetOutPath "${SETUP_FOLDER}"
  WriteUninstaller "${SETUP_FOLDER}\${UNINSTALLER}"
SectionEnd

Section "VST3 plug-in" SecVst3
  ${IfNot} ${FileExists} "$COMMONFILES64\VST3\*.*"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedVst3Folder" 1
  ${EndIf}
  SetOutPath "${VST3_BUNDLE}\Contents\x86_64-win"
  File "/oname=${PRODUCT}.vst3" "${VST3_MODULE}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Vst3" 1
SectionEnd

Section "CLAP plug-in" SecClap
  ${IfNot} ${FileExists} "${CLAP_FOLDER}\*.*"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedClapFolder" 1
  ${EndIf}
  SetOutPath "${CLAP_FOLDER}"
  File "/oname=${PRODUCT}.clap" "${CLAP_MODULE}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Clap" 1
SectionEnd

Section "VST 2 plug-in" SecVst2
  ; The outermost folder this install makes for the module.
  StrCpy $R0 ""
  StrCpy $R1 "$INSTDIR"
  ${DoWhile} $R1 != ""
    ${If} ${FileExists} "$R1\*.*"
      ${Break}
    ${EndIf}
    StrCpy $R0 $R1
    ${GetParent} $R1 $R1
  ${Loop}
  ${If} $R0 != ""
    WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedVst2Folder" "$R0"
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=${PRODUCT}.dll" "${VST2_MODULE}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst2Folder" "$INSTDIR"
SectionEnd

; The folder page is for the VST 2 module only.
Function SkipVst2FolderUnlessChosen
  ${IfNot} ${SectionIsSelected} ${SecVst2}
    Abort
  ${EndIf}
FunctionEnd

Section "-Uninstall entry"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MANUFACTURER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "${SETUP_FOLDER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"${SETUP_FOLDER}\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"${SETUP_FOLDER}\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KB, as the list of installed programs shows it.
  StrCpy $2 0
  ${If} ${SectionIsSelected} ${SecVst3}
    ${GetSize} "${VST3_BUNDLE}" "/S=0K" $0 $1 $1
    IntOp $2 $2 + $0
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecClap}
    ${GetSize} "${CLAP_FOLDER}" "/M=${PRODUCT}.clap /S=0K /G=0" $0 $1 $1
    IntOp $2 $2 + $0
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecVst2}
    ${GetSize} "$INSTDIR" "/M=${PRODUCT}.dll /S=0K /G=0" $0 $1 $1
    IntOp $2 $2 + $0
  ${EndIf}
  ${GetSize} "${SETUP_FOLDER}" "/S=0K" $0 $1 $1
  IntOp $2 $2 + $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $2
SectionEnd

Section "Uninstall"
  Call un.RemoveRecordedInstall
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
SectionEnd
