// The application object's part of the program: the program's file name,
// which gives the application's title, and the standard failure report for a
// failure that no window can show.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "WinApi.h"
#include "fMain/WindowModel.h"
#include "fMain/win32/Win32Platform.h"

namespace DolmenTweaks::Win32 {

// ---- Program file ----

// The file name in a module's path: what follows its last "\" or "/", UTF-8.
std::string ProgramFileNameOf(std::wstring_view modulePath);

// The file name of this process's program (GetModuleFileNameW).
std::string ProgramFileName();

// ---- Failure report ----

// Shows the standard failure report for the failure (its UTF-8 what()) in
// the platform's message box owned by owner: the report's text, the
// application's title as caption, the error icon and an OK button.
void ShowFailureReport(TWin32Platform& platform, HWND owner, const std::exception& failure);

// Shows a message of the window model in the platform's message box owned by
// owner, with the error icon and an OK button.
void ShowModelMessage(TWin32Platform& platform, HWND owner, const TMessage& message);

}  // namespace DolmenTweaks::Win32
