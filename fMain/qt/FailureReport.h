// The application's standard failure report: a failure that leaves a click
// handler is shown in a message box captioned with the application's title.
#pragma once

#include <QString>
#include <exception>
#include <string>
#include <string_view>

class QWidget;

namespace DolmenTweaks {

class TQtPlatform;

// ---- Texts ----

// The application's title for a program file name: the name up to its first
// ".", its first letter in upper case and every later letter in lower case.
QString ApplicationTitle(const QString& programFileName);

// The title of the running program.
QString ApplicationTitle();

// A failure's UTF-8 message as the report shows it: with a "." appended when
// its last character sorts after "." (so a text ending in "!" or ")" stays).
std::string FailureText(std::string_view message);

// ---- Report ----

// Shows the failure in a critical message box with the application's title.
void ReportFailure(TQtPlatform& platform, QWidget* parent, const std::exception& failure);

}  // namespace DolmenTweaks
