#include "dialogs.h"

#include <QFileDialog>

QString QtDialogs::getOpenFileName(QWidget* parent, const QString& title, const QString& startFile,
                                   const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, startFile, filter);
}

void QtDialogs::showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                            const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}
