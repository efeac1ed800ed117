# Sourced after the Wine prefix exists: a virtual desktop of 1024x768 for
# every program of the prefix, and the caption-button font in the prefix
# (Wine does not load it from its own font folder), with one raster face.
wine_desktop_setup() {
  local wine=${WINELOADER:-/usr/lib/wine/wine64}
  "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  # A program that crashes ends with its backtrace on stderr: Wine's crash
  # dialog would wait for a click until the test's timeout, in front of the
  # windows the other tests drive.
  "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -f /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  # A raster face, as every Windows display has some: its fixed sizes are
  # what the font listing offers.
  cp -f /usr/share/wine/fonts/coure.fon "$WINEPREFIX/drive_c/windows/Fonts/"
  # Windows always has Courier New, in which reports print and preview
  # the texts that name no font; here a fixed-pitch face stands in for it
  # (without one it would map to a proportional face).
  "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /d 'DejaVu Sans Mono' /f >/dev/null 2>&1
  # The desktop process started by the prefix's first program keeps the
  # kind it began with, and a program started while it runs joins it: the
  # server is ended (saving the registry) so the next program starts the
  # virtual desktop. A caller that wants a persistent server starts it again.
  "${WINESERVER:-/usr/lib/wine/wineserver64}" -k 2>/dev/null || true
  "${WINESERVER:-/usr/lib/wine/wineserver64}" -w 2>/dev/null || true
}
