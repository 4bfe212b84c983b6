#include "search/indexprogress.h"

#include <QProgressDialog>

namespace search {

namespace {

// The dialog counts in thousands of rows, so that a million fits its int.
int thousands(std::int64_t rows) { return static_cast<int>(rows / 1000); }

}  // namespace

IndexBuildProgress::IndexBuildProgress(QWidget* owner) : owner_(owner) { }

IndexBuildProgress::~IndexBuildProgress() = default;

std::function<void(std::int64_t, std::int64_t)> IndexBuildProgress::callback()
{
    return [this](std::int64_t done, std::int64_t total) { step(done, total); };
}

void IndexBuildProgress::step(std::int64_t done, std::int64_t total)
{
    if (total < rows_worth_showing)
        return;
    if (done >= total) {
        dialog_.reset();
        return;
    }
    if (!dialog_) {
        dialog_ = std::make_unique<QProgressDialog>(owner_);
        dialog_->setObjectName(QStringLiteral("frm_indexprogress"));
        dialog_->setWindowTitle(QStringLiteral("建立查找索引"));
        dialog_->setLabelText(QStringLiteral("正在为 %1 条任务和便笺建立查找索引，只需这一次，请稍候…").arg(total));
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setRange(0, thousands(total));
        dialog_->show();
    }
    // A modal progress dialog keeps the screen painted as it is set.
    dialog_->setValue(thousands(done));
}

}  // namespace search
