// The online dock's trend: the output and input words of one unit over the last minute, drawn
// with QPainter as the snapshots come.
#pragma once

#include <QElapsedTimer>
#include <QVector>
#include <QWidget>
#include <deque>

#include "config-tool/ui/onlinesnapshot.h"

namespace vexaui {

class TOnlineTrend : public QWidget {
 public:
  // How far back the plot reaches.
  static constexpr qint64 kSpanMs = 60 * 1000;
  // The least time between two redraws.
  static constexpr qint64 kRedrawMs = 500;

  explicit TOnlineTrend(QWidget* parent);

  // Follows unit `name` (a section of Vexa.ini) from now on; empty follows none. Its samples so
  // far are dropped.
  void SetUnit(const QString& name);
  QString Unit() const { return m_unit; }
  // Takes the words of the followed unit from `s` (nothing when it has none or they were not read).
  void Add(const TOnlineSnapshot& s);
  // Drops every sample (the link is no longer read).
  void Clear();
  // A sample: the output and input words of each ID of the unit at one moment.
  struct Sample {
    qint64 atMs = 0;
    QVector<quint16> output, input;
  };
  // The samples held, oldest first.
  const std::deque<Sample>& Samples() const { return m_samples; }

  QSize sizeHint() const override { return QSize(360, 110); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString m_unit;
  QElapsedTimer m_clock;
  qint64 m_paintedMs = -kRedrawMs;  // when the last redraw was asked for
  std::deque<Sample> m_samples;
};

}  // namespace vexaui
