// The modal pieces the windows use, behind one small interface so that tests
// can answer them without ever blocking on a real dialog.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The file the user chose, or an empty string when the dialog was cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& title, const QString& startFile,
                                    const QString& filter) = 0;

    // A message box with one OK button.
    virtual void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                             const QString& text) = 0;
};

// The real thing: QFileDialog and QMessageBox.
class QtDialogs final : public Dialogs {
public:
    QString getOpenFileName(QWidget* parent, const QString& title, const QString& startFile,
                            const QString& filter) override;
    void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                     const QString& text) override;
};
