// The application object's part of the program: its title and its standard
// failure report for failures that leave a click handler.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "WinApi.h"
#include "fMain/win32/Win32Platform.h"

namespace DolmenTweaks::Win32 {

// ---- Title ----

// The title of the program at modulePath: its file name up to the first ".",
// every letter after the first in lower case ("Dolmentweaks" for
// C:\Games\DolmenTweaks.exe).
std::wstring TitleOfModule(std::wstring_view modulePath);

// The title of this process's program file (GetModuleFileNameW).
std::wstring ApplicationTitle();

// ---- Failure report ----

// The failure's text as the report shows it: a "." appended when the last
// character sorts after "." (a text ending in "!" or ")" stays as it is).
std::wstring FailureReportText(std::wstring_view message);

// Shows the standard failure report for the failure (its UTF-8 what()): the
// text, the application's title as caption, the error icon and an OK button.
void ShowFailureReport(TWin32Platform& platform, HWND owner, const std::exception& failure);

}  // namespace DolmenTweaks::Win32
