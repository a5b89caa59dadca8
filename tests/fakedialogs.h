// Stands in for the Open dialog and the message box: answers from a queue and
// records what the window asked and said, so no test ever blocks.
#pragma once

#include <QList>
#include <QStringList>

#include "dialogs.h"

struct ShownMessage {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class FakeDialogs final : public Dialogs {
public:
    QStringList answers;  // one per Open dialog; an empty string cancels
    QStringList titles;
    QStringList filters;
    QStringList startFiles;
    QList<ShownMessage> messages;

    QString getOpenFileName(QWidget*, const QString& title, const QString& startFile,
                            const QString& filter) override {
        titles.append(title);
        filters.append(filter);
        startFiles.append(startFile);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    void showMessage(QWidget*, QMessageBox::Icon icon, const QString& title,
                     const QString& text) override {
        messages.append({icon, title, text});
    }
};
