// The modal pieces the native window uses, behind one small interface so
// that tests can answer them without a real dialog ever blocking: the Open
// dialog, a message box, and a question before going ahead. Every text is
// plain text.
#pragma once

#include <windows.h>

#include <string>

namespace winforms {

class Dialogs {
public:
    enum class Icon { information, warning };

    virtual ~Dialogs() = default;

    // The file the user chose, or an empty name when the dialog was cancelled;
    // it opens on `startFile`, the last name accepted.
    virtual std::wstring openFile(HWND owner, const std::wstring& title,
                                  const std::wstring& filterName, const std::wstring& pattern,
                                  const std::wstring& startFile) = 0;

    // A message box with one OK button.
    virtual void showMessage(HWND owner, Icon icon, const std::wstring& title,
                             const std::wstring& text) = 0;

    // A warning that asks before going ahead: true only when the user chose
    // `goAhead` ("&Write Anyway"). Cancel is the default, and Escape cancels.
    virtual bool confirm(HWND owner, const std::wstring& title, const std::wstring& text,
                         const std::wstring& goAhead) = 0;
};

// The real thing: Windows' common Open dialog, and its message box for the
// messages and, with its OK button renamed, for the question.
class SystemDialogs final : public Dialogs {
public:
    std::wstring openFile(HWND owner, const std::wstring& title, const std::wstring& filterName,
                          const std::wstring& pattern, const std::wstring& startFile) override;
    void showMessage(HWND owner, Icon icon, const std::wstring& title,
                     const std::wstring& text) override;
    bool confirm(HWND owner, const std::wstring& title, const std::wstring& text,
                 const std::wstring& goAhead) override;
};

}  // namespace winforms
