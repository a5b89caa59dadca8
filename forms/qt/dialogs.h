// The modal pieces the windows use, behind one small interface so that tests
// can answer them without ever blocking on a real dialog. Every text is shown
// as plain text: file names and system texts are never read as markup; a
// long name wraps rather than running past the box's edge.
#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

namespace qtforms {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The file the user chose, or an empty string when the dialog was cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& title, const QString& startFile,
                                    const QString& filter) = 0;

    // A message box with one OK button.
    virtual void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                             const QString& text) = 0;

    // A warning that asks before going ahead: true only when the user chose
    // the `goAhead` button. The default button and Escape do not go ahead.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text,
                         const QString& goAhead) = 0;
};

// The real thing: QFileDialog and QMessageBox.
class QtDialogs final : public Dialogs {
public:
    QString getOpenFileName(QWidget* parent, const QString& title, const QString& startFile,
                            const QString& filter) override;
    void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                     const QString& text) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text,
                 const QString& goAhead) override;

    // The dialogs as the functions above show them.
    static std::unique_ptr<QFileDialog> openDialog(QWidget* parent, const QString& title,
                                                   const QString& startFile, const QString& filter);
    static std::unique_ptr<QMessageBox> messageBox(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text);
    static std::unique_ptr<QMessageBox> question(QWidget* parent, const QString& title,
                                                 const QString& text, const QString& goAhead);
};

}  // namespace qtforms
