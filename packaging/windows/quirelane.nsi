; The Windows installer: a per-user install (no administrator rights) into
; %LOCALAPPDATA%\Programs\Quirelane, a Start menu entry, "Open with" for .docx files, and an
; uninstaller listed among the user's programs. Made by packaging/windows/make-packages.sh:
;   makensis -DVERSION=... -DSTAGE=folder-with-the-files -DOUTFILE=... quirelane.nsi
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

Name "Quirelane"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quirelane"
InstallDirRegKey HKCU "Software\Quirelane" "InstallDir"
Icon "${STAGE}\quirelane.ico"
UninstallIcon "${STAGE}\quirelane.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Quirelane"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Quirelane installer"
VIAddVersionKey "LegalCopyright" "Quirelane"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quirelane"
!define APP_KEY "Software\Classes\Applications\quirelane.exe"
!define PROG_ID "Quirelane.Document"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Quirelane"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\Quirelane" "InstallDir" "$INSTDIR"

  CreateShortCut "$SMPROGRAMS\Quirelane.lnk" "$INSTDIR\quirelane.exe" "" "$INSTDIR\quirelane.exe" 0

  ; "Open with" for Word documents: the program, and a type it offers for .docx.
  WriteRegStr HKCU "${APP_KEY}" "FriendlyAppName" "Quirelane"
  WriteRegStr HKCU "${APP_KEY}\shell\open\command" "" '"$INSTDIR\quirelane.exe" "%1"'
  WriteRegStr HKCU "${APP_KEY}\SupportedTypes" ".docx" ""
  WriteRegStr HKCU "Software\Classes\${PROG_ID}" "" "Word document (Quirelane)"
  WriteRegStr HKCU "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\quirelane.exe,0"
  WriteRegStr HKCU "Software\Classes\${PROG_ID}\shell\open\command" "" '"$INSTDIR\quirelane.exe" "%1"'
  WriteRegStr HKCU "Software\Classes\.docx\OpenWithProgids" "${PROG_ID}" ""

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quirelane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Quirelane"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quirelane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Quirelane.lnk"
  DeleteRegValue HKCU "Software\Classes\.docx\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey HKCU "Software\Classes\${PROG_ID}"
  DeleteRegKey HKCU "${APP_KEY}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Quirelane"
  RMDir /r "$INSTDIR"
SectionEnd
