/*
 * Builds a small modal window that shows a repeating task's text with a question and four buttons,
 * and turns the button pressed into a Scope. Each button ends the dialog with its Scope's integer
 * value as the result code. ask_scope shows the dialog through uikit::show_modal and maps any
 * result outside once to all to Scope::cancelled.
 */
#include "tasks/scopedialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "uikit/modal.h"
#include "uikit/style.h"

namespace tasks {

ScopeDialog::ScopeDialog(const QString& text, const QString& question, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_repeat_scope"));
    setWindowTitle(QStringLiteral("重复的任务"));
    setFont(uikit::program_font());
    auto* layout = new QVBoxLayout(this);
    auto* words = new QLabel(QStringLiteral("“%1”是重复的任务。%2").arg(text, question), this);
    words->setObjectName(QStringLiteral("l_scope"));
    words->setWordWrap(true);
    layout->addWidget(words);
    auto* buttons = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        Scope scope;
    } choices[] = {{"bt_once", "仅此一次", Scope::once},
                   {"bt_following", "此次及以后", Scope::following},
                   {"bt_all", "全部", Scope::all},
                   {"bt_cancel", "取消", Scope::cancelled}};
    for (const auto& choice : choices) {
        auto* button = new QPushButton(QString::fromUtf8(choice.caption), this);
        button->setObjectName(QLatin1String(choice.name));
        // With no button auto-default, pressing Enter does not answer the question for whichever
        // button has focus.
        button->setAutoDefault(false);
        // The result code is the enum's value (cancelled 0, once 1, following 2, all 3), so 取消
        // gives the same code as QDialog's Rejected.
        const int code = static_cast<int>(choice.scope);
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

Scope ask_scope(const QString& text, const QString& question, QWidget* owner)
{
    ScopeDialog dialog(text, question, owner);
    const int answer = uikit::show_modal(dialog, owner);
    // Only 1 to 3 name a real choice; 0 and any other code the modal call returns read as
    // cancelled.
    return answer >= static_cast<int>(Scope::once) && answer <= static_cast<int>(Scope::all)
               ? static_cast<Scope>(answer)
               : Scope::cancelled;
}

}  // namespace tasks
