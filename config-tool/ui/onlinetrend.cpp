#include "config-tool/ui/onlinetrend.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace vexaui {

namespace {

const QColor kOutput(40, 90, 200);
const QColor kInput(30, 150, 60);

}  // namespace

TOnlineTrend::TOnlineTrend(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OnlineTrend"));
  setMinimumSize(200, 90);
  m_clock.start();
}

void TOnlineTrend::SetUnit(const QString& name) {
  m_unit = name;
  Clear();
}

void TOnlineTrend::Clear() {
  m_samples.clear();
  update();
}

void TOnlineTrend::Add(const TOnlineSnapshot& s) {
  if (m_unit.isEmpty()) return;
  const qint64 now = m_clock.elapsed();
  while (!m_samples.empty() && now - m_samples.front().atMs > kSpanMs) m_samples.pop_front();
  for (const TOnlineUnit& u : s.units) {
    if (u.name != m_unit) continue;
    if (!u.read) break;
    m_samples.push_back(Sample{now, u.output, u.input});
    break;
  }
  // A minute's plot needs no more than a few redraws a second, whatever the refresh rate.
  if (isVisible() && now - m_paintedMs >= kRedrawMs) {
    m_paintedMs = now;
    update();
  }
}

void TOnlineTrend::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect all = rect().adjusted(0, 0, -1, -1);
  p.fillRect(all, palette().base());
  p.setPen(palette().mid().color());
  p.drawRect(all);
  const int textH = fontMetrics().height();
  p.setPen(palette().text().color());
  if (m_unit.isEmpty()) {
    p.drawText(all, Qt::AlignCenter,
               QStringLiteral("表のユニットを選ぶと、その出力と入力のワードを直近1分間表示します"));
    return;
  }
  QString title = QStringLiteral("%1  出力 (青) / 入力 (緑)  直近1分間").arg(m_unit);
  if (!m_samples.empty()) {
    const Sample& last = m_samples.back();
    for (int k = 0; k < last.output.size() && k < last.input.size(); ++k)
      title += QString::asprintf("  %04Xh/%04Xh", last.output[k], last.input[k]);
  } else {
    title += QStringLiteral("  (ワードはまだ読まれていません)");
  }
  p.drawText(all.adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, title);
  const QRectF plot = QRectF(all).adjusted(4, textH + 4, -4, -4);
  if (plot.height() < 4 || m_samples.empty()) return;
  p.setPen(QPen(palette().midlight().color(), 1, Qt::DotLine));
  for (int q = 1; q < 4; ++q)
    p.drawLine(QPointF(plot.left(), plot.top() + plot.height() * q / 4),
               QPointF(plot.right(), plot.top() + plot.height() * q / 4));
  // Time runs from the right edge (now) back one minute; a word is drawn as steps.
  const qint64 now = m_samples.back().atMs;
  const auto x = [&](qint64 at) { return plot.right() - plot.width() * double(now - at) / double(kSpanMs); };
  // The scale reaches the highest word held, rounded up to a whole number of bits, so small
  // words (a few digital points) are not drawn flat.
  quint16 highest = 1;
  for (const Sample& s : m_samples)
    for (const QVector<quint16>* words : {&s.output, &s.input})
      for (quint16 w : *words) highest = std::max(highest, w);
  double top = 1;
  while (top < highest) top = top * 2 + 1;
  const auto y = [&](quint16 w) { return plot.bottom() - plot.height() * double(w) / top; };
  const int ids = static_cast<int>(m_samples.back().output.size());
  p.setRenderHint(QPainter::Antialiasing, false);
  // One polyline per word, as steps; a thin cosmetic pen keeps the drawing cheap.
  QPolygonF steps;
  steps.reserve(static_cast<int>(m_samples.size()) * 2);
  for (int k = 0; k < ids; ++k) {
    for (int which = 0; which < 2; ++which) {
      steps.clear();
      for (const Sample& s : m_samples) {
        const QVector<quint16>& words = which == 0 ? s.output : s.input;
        if (k >= words.size()) continue;
        const QPointF at(x(s.atMs), y(words[k]));
        if (!steps.isEmpty()) steps << QPointF(at.x(), steps.last().y());
        steps << at;
      }
      p.setPen(QPen(which == 0 ? kOutput : kInput, 0));
      p.drawPolyline(steps);
    }
  }
}

}  // namespace vexaui
