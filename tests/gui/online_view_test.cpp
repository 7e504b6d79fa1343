// The online view: the watch's output taken whole or not at all, what a slot shows for the words
// the link reports, and the view on a running simulator, with lines an application left started.
#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/onlineslotpainter.h"
#include "config-tool/ui/onlinesnapshot.h"
#include "config-tool/ui/onlineview.h"
#include "config-tool/ui/onlinewatch.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/seqvexaform.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"
#include "sim_link.h"

using namespace vexaui;
using guitest::AnswerBox;
using guitest::Find;
using guitest::OnModal;
using guitest::SaveScreen;
using guitest::SimLink;
using guitest::Tool;

namespace {

// One line of `vexactl watch --json` with one unit, DIO_1, whose place, IDs and words are
// `unitFields`.
QByteArray WatchLine(int sequence, const char* unitFields) {
  return QByteArray("{\"folder\":\"/x/Vexa.ini\",\"sequence\":") + QByteArray::number(sequence) +
         ",\"lines_started_by\":\"application\",\"boards\":[],\"units\":[{\"name\":\"DIO_1\",\"kind\":\"DIO\","
         "\"unit\":1,\"model\":\"DIO\"," +
         unitFields + "}],\"trouble\":false}";
}

}  // namespace

// The watch's output is taken line by line as it comes: a line cut between two reads waits
// for its rest, garbage and objects with wrong fields are counted and skipped, an endless
// line is dropped up to its end, and of several whole lines only the newest is shown.
void TestVexaConfig::onlineWatchTakesOnlyWholeSnapshots() {
  TOnlineWatch watch;
  QList<TOnlineSnapshot> got;
  connect(&watch, &TOnlineWatch::Snapshot, &watch, [&](const TOnlineSnapshot& s) { got << s; });
  const char* good =
      R"("board":1,"line":1,"ids":[1],"condition":0,"status":[0],"output":[257],"input":[165],"answers":true,"trouble":null)";
  const QByteArray line = WatchLine(7, good) + '\n';
  watch.Feed(line.left(40));
  QCOMPARE(got.size(), 0);
  watch.Feed(line.mid(40));
  QCOMPARE(got.size(), 1);
  QCOMPARE(got[0].sequence, 7);
  int k = -1;
  const TOnlineUnit* u = got[0].UnitAt(1, 1, 1, &k);
  QVERIFY(u && k == 0 && u->input[0] == 0xA5 && u->output[0] == 0x101);

  struct Bad {
    const char* what;
    QByteArray line;
  };
  const QList<Bad> bad{
      {"garbage", "\x01\xff not json at all"},
      {"an array", "[1,2,3]"},
      {"no units", R"({"sequence":1,"lines_started_by":"none"})"},
      {"board 9", WatchLine(2, R"("board":9,"line":1,"ids":[1],"condition":null,"answers":false,"trouble":"x")")},
      {"a word above 16 bits",
       WatchLine(
           3,
           R"("board":1,"line":1,"ids":[1],"condition":0,"status":[0],"output":[0],"input":[70000],"answers":true,"trouble":null)")},
      {"fewer words than IDs",
       WatchLine(
           4,
           R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0],"output":[0],"input":[0],"answers":true,"trouble":null)")},
      {"a name that is a number",
       WatchLine(5, R"("name":5,"board":1,"line":1,"ids":[1],"condition":null,"answers":false,"trouble":null)")},
  };
  for (const Bad& b : bad) {
    const int before = watch.BadLines();
    watch.Feed(b.line + '\n');
    QVERIFY2(watch.BadLines() == before + 1, b.what);
    QVERIFY2(got.size() == 1, b.what);
  }
  // An ID outside 1..63 is no slot: the unit is kept, the ID finds nothing.
  watch.Feed(WatchLine(8, R"("board":1,"line":1,"ids":[64],"condition":null,"answers":false,"trouble":"ID 64")") +
             '\n');
  QCOMPARE(got.size(), 2);
  QVERIFY(!got[1].UnitAt(1, 1, 64, nullptr) && got[1].units.size() == 1);
  // Two whole lines in one read: the newer one is shown.
  watch.Feed(WatchLine(9, good) + '\n' + WatchLine(10, good) + '\n');
  QCOMPARE(got.size(), 3);
  QCOMPARE(got[2].sequence, 10);
  // A line without end is dropped; the next whole line is taken again.
  watch.Feed(QByteArray(9 * 1024 * 1024, 'x'));
  watch.Feed("still the same line\n" + WatchLine(11, good) + '\n');
  QCOMPARE(got.size(), 4);
  QCOMPARE(got[3].sequence, 11);
}

// What a slot shows for the words the link reports: bit 15 of its ID's status word is the
// master's time-out (silent), whatever vexactl's verdict; a unit in other trouble, an ID with
// no unit, and no application at all are told apart.
void TestVexaConfig::onlineSlotStates_data() {
  QTest::addColumn<QByteArray>("startedBy");
  QTest::addColumn<QByteArray>("fields");
  QTest::addColumn<int>("id");
  QTest::addColumn<QByteArray>("state");
  const QByteArray ok =
      R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[0,0],"input":[0,0],"answers":true,"trouble":null)";
  const QByteArray silent2 =
      R"("board":1,"line":1,"ids":[1,2],"condition":32768,"status":[0,32768],"output":[0,0],"input":[0,0],"answers":false,"trouble":"condition 8000h")";
  const QByteArray stopped =
      R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[0,0],"input":[0,0],"answers":false,"trouble":"line: line stopped")";
  const QByteArray none = R"("board":1,"line":1,"ids":[1,2],"condition":null,"answers":false,"trouble":"x")";
  QTest::newRow("answering") << QByteArray("application") << ok << 2 << QByteArray("answering");
  QTest::newRow("silent ID") << QByteArray("application") << silent2 << 2 << QByteArray("silent");
  QTest::newRow("its other ID") << QByteArray("application") << silent2 << 1 << QByteArray("trouble");
  QTest::newRow("line stopped") << QByteArray("vexactl") << stopped << 1 << QByteArray("trouble");
  QTest::newRow("no unit on the ID") << QByteArray("application") << ok << 3 << QByteArray("unconfigured");
  QTest::newRow("not started") << QByteArray("none") << none << 1 << QByteArray("unknown");
  const QByteArray orphaned =
      R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[90,0],"input":[0,0],"answers":false,"trouble":"line: lines started, no live application")";
  QTest::newRow("lines left started") << QByteArray("orphaned") << orphaned << 1 << QByteArray("trouble");
}

void TestVexaConfig::onlineSlotStates() {
  QFETCH(QByteArray, startedBy);
  QFETCH(QByteArray, fields);
  QFETCH(int, id);
  QFETCH(QByteArray, state);
  QByteArray line = WatchLine(1, fields);
  line.replace("\"application\"", "\"" + startedBy + "\"");
  TOnlineSnapshot s;
  QVERIFY(ParseOnlineSnapshot(line, &s));
  QCOMPARE(QByteArray(OnlineStateName(OnlineSlotState(s, 1, 1, id, nullptr, nullptr))), state);
}

// The online view on a running simulator: without an application it says so and leaves the
// link alone; the user starts the lines; a unit's live input word shows, a unit made silent
// turns its slot "silent" within a second; vexactl killed leaves the tool running, saying so,
// and a restart resumes; off gives the slots their normal colours and texts back.
void TestVexaConfig::onlineViewFollowsTheLink() {
  SimLink link;
  const QString started = link.Start();
  QVERIFY2(started.isEmpty(), qPrintable(started));
  Tool tool;
  guitest::AnswerFolderQuestion(link.Folder());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  auto* action = tool.main->findChild<QAction*>(QStringLiteral("ViewOnline1"));
  QVERIFY(action && action->isEnabled() && !action->isChecked());
  TVexaFrame* frame = doc->Frame(0, 0);
  const auto panel = [&](int id) { return frame->groups[id - 1].number; };
  const auto state = [&](int id) { return panel(id)->property("OnlineState").toByteArray(); };
  const QColor normal1 = panel(1)->palette().color(QPalette::Window);
  const QString tip2 = frame->groups[1].picture->toolTip();
  // Opening the board configures its lines (BCR) as every process's open does; nothing else
  // of the link may change before the user starts the lines.
  const auto withoutBcr = [](QString state) {
    return state.replace(QRegularExpression(QStringLiteral("BCR [0-9A-F]{4}h")), QStringLiteral("BCR"));
  };
  const QString linkBefore = withoutBcr(link.LinkState());

  QTest::mouseClick(Find<QToolButton>(tool.main.get(), QStringLiteral("tbtnOnline")), Qt::LeftButton);
  TOnlineView* view = tool.main->OnlineView();
  QVERIFY(action->isChecked() && view->isVisible());
  // No application holds libVexa: the view says so, offers the start, and starts nothing.
  QTRY_VERIFY_WITH_TIMEOUT(view->btnStart->isVisible(), 20000);
  QVERIFY2(view->lblOnline->text().contains(QStringLiteral("開始されていません")), qPrintable(view->lblOnline->text()));
  QCOMPARE(state(1), QByteArray("unknown"));
  QCOMPARE(state(3), QByteArray("unconfigured"));
  QCOMPARE(withoutBcr(link.LinkState()), linkBefore);

  QStringList texts;
  AnswerBox(QMessageBox::Yes, &texts);
  QTest::mouseClick(view->btnStart, Qt::LeftButton);
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(texts.size(), 1);
  QTRY_COMPARE_WITH_TIMEOUT(state(1), QByteArray("answering"), 20000);
  QCOMPARE(panel(1)->palette().color(QPalette::Window), OnlineColour(TOnlineState::Answering));
  QCOMPARE(state(3), QByteArray("unconfigured"));
  QVERIFY(!view->btnStart->isVisible());

  // A live input word, set through the simulator's control socket.
  QCOMPARE(link.Cmd({"set", "DIO_2", "input", "0x1234"}), QString());
  QTRY_VERIFY_WITH_TIMEOUT(frame->groups[1].picture->toolTip().contains(QStringLiteral("入力 1234h")), 5000);
  const auto row = view->tblOnline->findItems(QStringLiteral("DIO_2"), Qt::MatchExactly);
  QCOMPARE(row.size(), 1);
  QTRY_COMPARE(view->tblOnline->item(row[0]->row(), 7)->text(), QStringLiteral("1234h"));

  // A unit that stops answering turns "silent" within a second; its neighbour still answers.
  QCOMPARE(link.Cmd({"fault", "DIO_2", "silent", "on"}), QString());
  QTRY_COMPARE_WITH_TIMEOUT(state(2), QByteArray("silent"), 1000);
  QCOMPARE(panel(2)->palette().color(QPalette::Window), OnlineColour(TOnlineState::Silent));
  QCOMPARE(state(1), QByteArray("answering"));
  SaveScreen(tool.main.get(), QStringLiteral("online-view"));

  // vexactl killed: the tool runs on, says so, and shows nothing as known until restarted.
  QProcess* child = view->Watch()->Process();
  QVERIFY(child);
  child->kill();
  QTRY_VERIFY_WITH_TIMEOUT(view->btnRestart->isVisible(), 10000);
  QVERIFY2(view->lblOnline->text().contains(QStringLiteral("vexactl")), qPrintable(view->lblOnline->text()));
  QCOMPARE(state(1), QByteArray("unknown"));
  QCOMPARE(view->tblOnline->rowCount(), 0);
  QTest::mouseClick(view->btnRestart, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(state(1), QByteArray("answering"), 20000);
  QTRY_COMPARE_WITH_TIMEOUT(state(2), QByteArray("silent"), 1000);

  // Off: the watch ends and the normal colours and texts are back.
  action->trigger();
  QVERIFY(!view->Watch()->Running() && !view->isVisible());
  QVERIFY(!panel(1)->property("OnlineState").isValid());
  QCOMPARE(panel(1)->palette().color(QPalette::Window), normal1);
  QCOMPARE(frame->groups[1].picture->toolTip(), tip2);
}

// Lines a killed application left started: the view says so, its slots show trouble, and
// its stop button (after a question) stops them with vexactl stop; the view then shows the
// lines not started.
void TestVexaConfig::onlineViewShowsAndStopsLinesAKilledApplicationLeft() {
  SimLink link;
  const QString started = link.Start();
  QVERIFY2(started.isEmpty(), qPrintable(started));
  QProcess app;  // an application: vexactl --start, killed once it has started the lines
  app.setWorkingDirectory(link.Folder());
  app.start(TOnlineWatch::FindVexactl(), {QStringLiteral("--start"), QStringLiteral("watch"), QStringLiteral("--json"),
                                          QStringLiteral("--interval"), QStringLiteral("100")});
  QVERIFY(app.waitForReadyRead(20000));
  QVERIFY(app.readLine().contains("\"lines_started_by\":\"vexactl\""));
  app.kill();
  QVERIFY(app.waitForFinished(10000));
  QVERIFY(link.LinkState().contains(QStringLiteral("live")));

  Tool tool;
  guitest::AnswerFolderQuestion(link.Folder());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  const auto state = [&](int id) {
    return doc->Frame(0, 0)->groups[id - 1].number->property("OnlineState").toByteArray();
  };
  QTest::mouseClick(Find<QToolButton>(tool.main.get(), QStringLiteral("tbtnOnline")), Qt::LeftButton);
  TOnlineView* view = tool.main->OnlineView();
  QTRY_VERIFY_WITH_TIMEOUT(view->btnStop->isVisible(), 20000);
  QVERIFY2(view->lblOnline->text().contains(QStringLiteral("アプリケーションがありません")),
           qPrintable(view->lblOnline->text()));
  QVERIFY(!view->btnStart->isVisible());
  QCOMPARE(state(1), QByteArray("trouble"));
  const auto row = view->tblOnline->findItems(QStringLiteral("DIO_1"), Qt::MatchExactly);
  QCOMPARE(row.size(), 1);
  QCOMPARE(view->tblOnline->item(row[0]->row(), 8)->text(), QStringLiteral("line: lines started, no live application"));
  SaveScreen(tool.main.get(), QStringLiteral("online-view-orphaned"));

  QStringList texts;
  AnswerBox(QMessageBox::Yes, &texts);
  QTest::mouseClick(view->btnStop, Qt::LeftButton);
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(texts.size(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(view->btnStart->isVisible(), 20000);
  QVERIFY(!view->btnStop->isVisible());
  QCOMPARE(state(1), QByteArray("unknown"));
  QVERIFY(!link.LinkState().contains(QStringLiteral("live")));
}
