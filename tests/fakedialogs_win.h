// Stands in for the native window's Open dialog and message boxes: answers
// from queues and records what the window asked and said, so no test ever
// blocks.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "win/dialogs.h"

struct ShownMessage {
    winforms::Dialogs::Icon icon;
    std::wstring title;
    std::wstring text;
    bool overShownWindow;  // its owner was on the screen
};

struct AskedQuestion {
    std::wstring title;
    std::wstring text;
    std::wstring goAhead;
};

class FakeDialogs final : public winforms::Dialogs {
public:
    std::deque<std::wstring> answers;  // one per Open dialog; an empty name cancels
    std::vector<std::wstring> titles;
    std::vector<std::wstring> filterNames;
    std::vector<std::wstring> patterns;
    std::vector<std::wstring> startFiles;
    std::vector<ShownMessage> messages;
    std::deque<bool> confirmations;  // one per question; none left: Cancel, the default
    std::vector<AskedQuestion> questions;
    std::function<void()> whileAsking;  // what happens while a question is open
    winforms::Dialogs* real = nullptr;   // asks the questions, when set

    std::wstring openFile(HWND, const std::wstring& title, const std::wstring& filterName,
                          const std::wstring& pattern, const std::wstring& startFile) override {
        titles.push_back(title);
        filterNames.push_back(filterName);
        patterns.push_back(pattern);
        startFiles.push_back(startFile);
        if (answers.empty()) return {};
        std::wstring answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void showMessage(HWND owner, Icon icon, const std::wstring& title,
                     const std::wstring& text) override {
        messages.push_back({icon, title, text, owner && IsWindowVisible(owner)});
    }

    bool confirm(HWND owner, const std::wstring& title, const std::wstring& text,
                 const std::wstring& goAhead) override {
        questions.push_back({title, text, goAhead});
        if (real) return real->confirm(owner, title, text, goAhead);
        if (whileAsking) whileAsking();
        if (confirmations.empty()) return false;
        const bool answer = confirmations.front();
        confirmations.pop_front();
        return answer;
    }
};
