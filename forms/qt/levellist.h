// The Next Level list: a drop-down list that a screen reader names by its
// label, as every other control, on every system, and whose entry it reads
// as the list's value. Qt names a plain QComboBox on Linux by the entry it
// shows ("3"), so this one brings an accessible face of its own: named by
// its label, its entry as its text and its value, its list of entries as
// its one child.
#pragma once

#include <QComboBox>

class LevelList final : public QComboBox {
    Q_OBJECT

public:
    explicit LevelList(QWidget* parent = nullptr);
};
