// The credits window. It is built from its design table with the template
// captions ("Template", the second credits row hidden); the About command of
// the main window fills it for this program and shows it. Its Exit button
// closes and discards it, so the next About builds it anew. It is a window
// of its own that belongs to the main window: it goes when the main window
// goes.
#pragma once

#include <QStringList>
#include <QWidget>

#include "design.h"

namespace qtforms {

class AboutBox : public QWidget {
    Q_OBJECT

public:
    struct Texts {
        QString programName;
        QString programVersion;
        QString programType;
        QStringList credits;  // lines of the credits text
    };

    explicit AboutBox(QWidget* parent = nullptr);

    // Fills the template's placeholders and reveals the second credits row.
    void fill(const Texts& texts);

private:
    void cmdExit_Click();
    QLabel* label(std::string_view name) const;

    Controls controls_;  // as the design table names them
};

}  // namespace qtforms
