/*
 * Turns a save report into the text of an error message. SystemReason maps errno values and the
 * platform's not-a-regular-file code to a short reason in the tool's words. Why builds the reason
 * for one file. SaveFailureText first finds the first file whose save failed, so that every file
 * left unwritten after it can name where the save stopped. Files that were saved give no line.
 */
#include "config-tool/ui/savemessage.h"

#include <cerrno>
#include <system_error>

#include "support/platform/file.h"

namespace vexaui {

using vexacfg::TFileSaveResult;

// Any code not listed here, 0 included, gives an empty string, so callers append nothing.
QString SystemReason(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
      return QStringLiteral("書き込みが許可されていません");
    case EROFS:
      return QStringLiteral("読み取り専用の場所です");
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("ディスクの空きが足りません");
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST:
      return QStringLiteral("同じ名前のフォルダーがあります");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("保存先のフォルダーがありません");
    case EFBIG:
      return QStringLiteral("ファイルが大きすぎます");
    case EIO:
      return QStringLiteral("ディスクの入出力エラーです");
    case platform::kNotRegularFile:
      return QStringLiteral("通常のファイルではありません（フォルダーなど）");
    default:
      return {};
  }
}

namespace {

// A file that was never tried names the first failed file as the cause when there is one.
// Otherwise the failed step picks the base text, and the mapped reason and the library's message
// follow.
QString Why(const TFileSaveResult& f, const QString& stoppedAt) {
  if (f.State == TFileSaveResult::Status::NotWritten)
    return stoppedAt.isEmpty() ? QStringLiteral("書き込んでいません")
                               : QStringLiteral("%1で保存を中止したため書き込んでいません").arg(stoppedAt);
  QString why;
  switch (f.FailedStep) {
    case TFileSaveResult::Step::Read:
      why = QStringLiteral("読み込めないため保存を中止しました");
      break;
    case TFileSaveResult::Step::Encode:
      why = QStringLiteral("保存できない文字が含まれています");
      break;
    default:
      why = QStringLiteral("書き込めませんでした");
      break;
  }
  // A failure that carries no errno (Code 0) matches no case and adds no reason.
  const QString reason = SystemReason(f.Code);
  if (!reason.isEmpty()) why += QStringLiteral("：") + reason;
  // The system's own words follow, unless there were none.
  if (f.Code > 0 && f.Code < 4096)
    why += QStringLiteral(" (") + QString::fromStdString(std::generic_category().message(f.Code)) + QLatin1Char(')');
  return why;
}

}  // namespace

// Only the first Failed entry becomes the stopping point. For the report [a Saved, b Failed, c
// NotWritten] the result has two lines: b with its own reason, and c saying the save stopped at b.
QString SaveFailureText(const vexacfg::TSaveReport& report) {
  QString stoppedAt;
  for (const auto& f : report)
    if (f.State == TFileSaveResult::Status::Failed) {
      stoppedAt = QString::fromStdString(f.Name);
      break;
    }
  QStringList lines;
  for (const auto& f : report)
    if (f.State != TFileSaveResult::Status::Saved)
      lines << QStringLiteral("・%1：%2").arg(QString::fromStdString(f.Name), Why(f, stoppedAt));
  // Callers can test for the empty result to tell that every file was written.
  if (lines.isEmpty()) return {};
  return QStringLiteral("次のファイルは保存されていません。\n") + lines.join(QLatin1Char('\n'));
}

}  // namespace vexaui
