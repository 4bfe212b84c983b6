// What an edit or a deletion of one occurrence of a repeating task reaches:
// "仅此一次", "此次及以后" or "全部", asked in a small window of its own.
#pragma once

#include <QDialog>
#include <QString>

namespace tasks {

enum class Scope { cancelled, once, following, all };

class ScopeDialog : public QDialog {
    Q_OBJECT

public:
    // `question` is what the window asks, "要修改哪些？".
    ScopeDialog(const QString& text, const QString& question, QWidget* parent);
};

// Asks over `owner` which occurrences of the series of `text` the change
// reaches.
Scope ask_scope(const QString& text, const QString& question, QWidget* owner);

}  // namespace tasks
