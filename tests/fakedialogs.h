// Stands in for the Open dialog and the message boxes: answers from queues and
// records what the window asked and said, so no test ever blocks.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <functional>

#include "qt/dialogs.h"

struct ShownMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
    bool overShownWindow;  // its parent window was on the screen
};

struct AskedQuestion {
    QString title;
    QString text;
    QString goAhead;
};

class FakeDialogs final : public qtforms::Dialogs {
public:
    QStringList answers;  // one per Open dialog; an empty string cancels
    QStringList titles;
    QStringList filters;
    QStringList startFiles;
    QList<ShownMessage> messages;
    QList<bool> confirmations;  // one per question; none left: the default, which does not go ahead
    QList<AskedQuestion> questions;
    std::function<void()> whileAsking;  // what happens while a question is open

    QString getOpenFileName(QWidget*, const QString& title, const QString& startFile,
                            const QString& filter) override {
        titles.append(title);
        filters.append(filter);
        startFiles.append(startFile);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                     const QString& text) override {
        const QWindow* window = parent ? parent->window()->windowHandle() : nullptr;
        messages.append({icon, title, text, window && window->isExposed()});
    }

    bool confirm(QWidget*, const QString& title, const QString& text,
                 const QString& goAhead) override {
        questions.append({title, text, goAhead});
        if (whileAsking) whileAsking();
        return !confirmations.isEmpty() && confirmations.takeFirst();
    }
};
