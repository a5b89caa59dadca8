#include "dialogs.h"

#include <QFileDialog>
#include <QLabel>

#include "messages.h"

namespace qtforms {
namespace {

// The core's rule: a long file name without spaces may wrap rather than
// run past the box's edge, cut off with the sentence after it.
QString breakable(const QString& text) {
    return QString::fromStdString(quorvane::wrappable(text.toStdString()));
}

}  // namespace

std::unique_ptr<QFileDialog> QtDialogs::openDialog(QWidget* parent, const QString& title,
                                                   const QString& startFile,
                                                   const QString& filter) {
    // A start file opens its folder with the file selected.
    auto dialog = std::make_unique<QFileDialog>(parent, title, startFile, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return dialog;
}

std::unique_ptr<QMessageBox> QtDialogs::messageBox(QWidget* parent, QMessageBox::Icon icon,
                                                   const QString& title, const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, title, breakable(text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    // A screen reader reads the text as it is, without the breaks for the eye.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setAccessibleName(text);
    }
    return box;
}

std::unique_ptr<QMessageBox> QtDialogs::question(QWidget* parent, const QString& title,
                                                 const QString& text, const QString& goAhead) {
    auto box = messageBox(parent, QMessageBox::Warning, title, text);
    box->setStandardButtons(QMessageBox::Cancel);
    box->addButton(goAhead, QMessageBox::AcceptRole);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

QString QtDialogs::getOpenFileName(QWidget* parent, const QString& title, const QString& startFile,
                                   const QString& filter) {
    const auto dialog = openDialog(parent, title, startFile, filter);
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles().value(0);
}

void QtDialogs::showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                            const QString& text) {
    messageBox(parent, icon, title, text)->exec();
}

bool QtDialogs::confirm(QWidget* parent, const QString& title, const QString& text,
                        const QString& goAhead) {
    const auto box = question(parent, title, text, goAhead);
    box->exec();
    return box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
}

}  // namespace qtforms
