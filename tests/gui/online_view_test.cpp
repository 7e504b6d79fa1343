// The online view: the watch's output taken whole or not at all, what a slot shows for the words
// the link reports, and the view on a running simulator, with lines an application left started.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/onlineslotpainter.h"
#include "config-tool/ui/onlinesnapshot.h"
#include "config-tool/ui/onlineview.h"
#include "config-tool/ui/onlinewatch.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/stltoolform.h"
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

// The "boards" of a watch line: board 1 with line 1 started up to `maxId`, its SSR `ssr`, the
// IDs in `silent` reading the time-out bit and every other ID status 0, and its trouble.
QByteArray Boards(int maxId, int ssr, const QList<int>& silent, const char* trouble) {
  QByteArray status;
  for (int id = 0; id < 64; ++id) status += (id ? "," : "") + QByteArray::number(silent.contains(id) ? 0x8000 : 0);
  return "[{\"board\":1,\"kind\":\"VX20Mst\",\"check\":0,\"library\":\"x\",\"lines\":[{\"line\":1,\"stl_max\":21,"
         "\"status_led\":0,\"status_led_result\":0,\"started\":true,\"max_id\":" +
         QByteArray::number(maxId) + ",\"ssr\":" + QByteArray::number(ssr) + ",\"error_counts\":[0,0],\"id_status\":[" +
         status + "],\"trouble\":" + (trouble ? "\"" + QByteArray(trouble) + "\"" : QByteArray("null")) + "}]}]";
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
  QTest::addColumn<QByteArray>("boards");
  const QByteArray ok =
      R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[0,0],"input":[0,0],"answers":true,"trouble":null)";
  const QByteArray silent2 =
      R"("board":1,"line":1,"ids":[1,2],"condition":32768,"status":[0,32768],"output":[0,0],"input":[0,0],"answers":false,"trouble":"condition 8000h")";
  const QByteArray stopped =
      R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[0,0],"input":[0,0],"answers":false,"trouble":"line: line stopped")";
  const QByteArray none = R"("board":1,"line":1,"ids":[1,2],"condition":null,"answers":false,"trouble":"x")";
  QTest::newRow("answering") << QByteArray("application") << ok << 2 << QByteArray("answering") << QByteArray("[]");
  QTest::newRow("silent ID") << QByteArray("application") << silent2 << 2 << QByteArray("silent") << QByteArray("[]");
  QTest::newRow("its other ID") << QByteArray("application") << silent2 << 1 << QByteArray("trouble")
                                << QByteArray("[]");
  QTest::newRow("line stopped") << QByteArray("vexactl") << stopped << 1 << QByteArray("trouble") << QByteArray("[]");
  QTest::newRow("no unit on the ID") << QByteArray("application") << ok << 3 << QByteArray("unconfigured")
                                     << QByteArray("[]");
  QTest::newRow("not started") << QByteArray("none") << none << 1 << QByteArray("unknown") << QByteArray("[]");
  const QByteArray orphaned =
      R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[90,0],"input":[0,0],"answers":false,"trouble":"line: lines started, no live application")";
  QTest::newRow("lines left started") << QByteArray("orphaned") << orphaned << 1 << QByteArray("trouble")
                                      << QByteArray("[]");
  // The link down: every status word reads the time-out, yet it is one fault of the line; its
  // units show trouble, not silence.
  const QByteArray down =
      R"j("board":1,"line":1,"ids":[1,2],"condition":32768,"status":[32768,32768],"output":[0,0],"input":[0,0],"answers":false,"trouble":"line: link down (SSR 8000h)")j";
  QTest::newRow("link down") << QByteArray("application") << down << 2 << QByteArray("trouble")
                             << Boards(21, 0x8000, {}, "link down (SSR 8000h)");
  // IDs without a unit of the folder: one the line polls that answers, one that does not, one
  // above the line's highest ID, and any of them while the link is down.
  QTest::newRow("an ID answering without a unit")
      << QByteArray("application") << ok << 3 << QByteArray("stray") << Boards(21, 0, {4, 5}, nullptr);
  QTest::newRow("a silent ID without a unit")
      << QByteArray("application") << ok << 4 << QByteArray("unconfigured") << Boards(21, 0, {4, 5}, nullptr);
  QTest::newRow("an ID above the line's highest")
      << QByteArray("application") << ok << 25 << QByteArray("unconfigured") << Boards(21, 0, {}, nullptr);
  QTest::newRow("an ID without a unit, link down") << QByteArray("application") << ok << 3 << QByteArray("unconfigured")
                                                   << Boards(21, 0x8000, {}, "link down (SSR 8000h)");
}

void TestVexaConfig::onlineSlotStates() {
  QFETCH(QByteArray, startedBy);
  QFETCH(QByteArray, fields);
  QFETCH(int, id);
  QFETCH(QByteArray, state);
  QFETCH(QByteArray, boards);
  QByteArray line = WatchLine(1, fields);
  line.replace("\"application\"", "\"" + startedBy + "\"");
  line.replace("\"boards\":[]", "\"boards\":" + boards);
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
  // An ID without a unit does not answer where the line polls it, and is not polled above the
  // line's highest ID: either way, with no unit there it is not configured.
  QCOMPARE(state(3), QByteArray("unconfigured"));
  QCOMPARE(state(22), QByteArray("unconfigured"));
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
  QCOMPARE(view->tblOnline->item(row[0]->row(), 8)->text(),
           QStringLiteral("ライン: ラインが開始されたまま、libVexaを使うアプリケーションがありません"));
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

namespace {

// A copy of the sample configuration in `dir`; empty when it is there, else what failed.
QString CopySample(const QString& dir) {
  const QString sample = QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR);
  for (const QString& name : QDir(sample).entryList({QStringLiteral("*.ini")}, QDir::Files))
    if (!QFile::copy(sample + QLatin1Char('/') + name, dir + QLatin1Char('/') + name)) return "copy " + name;
  return {};
}

// A unit of a watch line on one ID: its status and input word and vexactl's trouble.
QByteArray FedUnit(const char* name, int line, int id, int status, int input, const char* trouble) {
  return QByteArray("{\"name\":\"") + name +
         "\",\"kind\":\"DIO\",\"unit\":1,\"model\":\"DIO\",\"board\":1,\"line\":" + QByteArray::number(line) +
         ",\"ids\":[" + QByteArray::number(id) + "],\"condition\":" + QByteArray::number(status) + ",\"status\":[" +
         QByteArray::number(status) + "],\"output\":[0],\"input\":[" + QByteArray::number(input) +
         "],\"answers\":" + (trouble ? "false" : "true") +
         ",\"trouble\":" + (trouble ? "\"" + QByteArray(trouble) + "\"" : QByteArray("null")) + "}";
}

// A watch line of board 1 with `units` and the lines in `boards`.
QByteArray FedLine(int sequence, const char* startedBy, const QByteArray& boards, const QList<QByteArray>& units) {
  return QByteArray("{\"folder\":\"/x/Vexa.ini\",\"sequence\":") + QByteArray::number(sequence) +
         ",\"lines_started_by\":\"" + startedBy + "\",\"boards\":" + boards + ",\"units\":[" + units.join(',') +
         "],\"trouble\":false}\n";
}

}  // namespace

// The dock says what it shows, fed the watch's lines directly (its child ended): the start
// question answers いいえ to Enter; a link that is down is said once and its units show
// trouble; vexactl's words read in Japanese; a legend names every colour, 不明 and 未設定 far
// apart; an ID that answers without a unit of the folder is its own state and the dock says the
// link runs another configuration; an unsaved placement says the view shows the saved files;
// the columns hold their texts in full at 1024×768; a selected unit's words go into the trend.
void TestVexaConfig::onlineDockSaysWhatItShows() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString copied = CopySample(dir.path());
  QVERIFY2(copied.isEmpty(), qPrintable(copied));
  Tool tool;
  tool.main->resize(1024, 768);
  guitest::AnswerFolderQuestion(dir.path());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  tool.Activate();
  tool.Key(Qt::Key_F7);  // the online view's shortcut
  TOnlineView* view = tool.main->OnlineView();
  QTRY_VERIFY(view->isVisible());
  // The child is ended so that only the lines below reach the dock.
  if (QProcess* child = view->Watch()->Process()) child->kill();
  QTRY_VERIFY_WITH_TIMEOUT(view->btnRestart->isVisible(), 10000);
  TVexaFrame* frame = doc->Frame(0, 0);
  const auto state = [&](int id) { return frame->groups[id - 1].number->property("OnlineState").toByteArray(); };
  const auto colour = [&](int id) { return frame->groups[id - 1].number->palette().color(QPalette::Window); };
  const auto feed = [&](const QByteArray& line) { view->Watch()->Feed(line); };

  // No application: the start question's default is いいえ, so Enter starts nothing.
  feed(FedLine(1, "none", "[]", {FedUnit("DIO_1", 1, 1, 0, 0, "lines not started")}));
  QVERIFY(view->btnStart->isVisible());
  bool noIsDefault = false;
  guitest::OnActiveModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    noIsDefault = box && box->defaultButton() == box->button(QMessageBox::No);
    guitest::Key(Qt::Key_Return);
    return true;
  });
  QTest::mouseClick(view->btnStart, Qt::LeftButton);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY(noIsDefault);
  QVERIFY(!view->Watch()->Running());
  QCOMPARE(view->tblOnline->item(0, 8)->text(), QStringLiteral("ラインは開始されていません"));

  // Line 1 down: every status word reads the time-out, the line is one fault.
  const QByteArray down = Boards(21, 0x8000, {}, "link down (SSR 8000h)");
  feed(FedLine(2, "application", down,
               {FedUnit("DIO_1", 1, 1, 0x8000, 0, "line: link down (SSR 8000h)"),
                FedUnit("DIO_2", 1, 2, 0x8000, 0, "line: link down (SSR 8000h)"),
                FedUnit("DIO_3", 2, 5, 0x8000, 0, "condition 8000h")}));
  QCOMPARE(state(1), QByteArray("trouble"));
  QCOMPARE(state(2), QByteArray("trouble"));
  QCOMPARE(colour(1), OnlineColour(TOnlineState::Trouble));
  QCOMPARE(doc->Frame(0, 1)->groups[4].number->property("OnlineState").toByteArray(), QByteArray("silent"));
  const QString said = view->lblOnline->text();
  QCOMPARE(said.count(QStringLiteral("リンクダウン")), 1);
  QVERIFY2(said.contains(QStringLiteral("ボード1 ライン1")), qPrintable(said));
  QVERIFY(view->windowTitle().contains(QStringLiteral("リンクダウン")));
  auto* status = tool.main->findChild<QLabel*>(QStringLiteral("lblOnlineStatus"));
  QVERIFY(status && status->text() == said);
  QCOMPARE(view->tblOnline->item(0, 8)->text(), QStringLiteral("ライン: リンクダウン (SSR 8000h)"));
  QCOMPARE(view->tblOnline->item(2, 8)->text(), QStringLiteral("状態 8000h"));
  QVERIFY(!frame->groups[0].picture->toolTip().contains(QStringLiteral("link down")));
  // At 1024×768 every state and content is as wide as its column allows.
  const QFontMetrics fm = view->tblOnline->fontMetrics();
  for (int r = 0; r < view->tblOnline->rowCount(); ++r)
    for (int c : {4, 8})
      QVERIFY2(fm.horizontalAdvance(view->tblOnline->item(r, c)->text()) < view->tblOnline->columnWidth(c),
               qPrintable(view->tblOnline->item(r, c)->text()));
  QVERIFY(fm.horizontalAdvance(OnlineStateText(TOnlineState::Silent)) < view->tblOnline->columnWidth(4));
  SaveScreen(tool.main.get(), QStringLiteral("online-view-link-down"));

  // The legend: one key per state in its colour; 不明 and 未設定 clearly apart.
  QSet<QRgb> colours;
  for (TOnlineState st : {TOnlineState::Answering, TOnlineState::Silent, TOnlineState::Trouble, TOnlineState::Stray,
                          TOnlineState::NotConfigured, TOnlineState::Unknown}) {
    auto* key = view->findChild<QLabel*>(QStringLiteral("lblLegend_") + QLatin1String(OnlineStateName(st)));
    QVERIFY(key && key->isVisible() && key->text() == OnlineStateText(st));
    QCOMPARE(key->palette().color(QPalette::Window), OnlineColour(st));
    colours.insert(OnlineColour(st).rgb());
  }
  QCOMPARE(colours.size(), 6);
  QVERIFY(OnlineColour(TOnlineState::Unknown).lightness() - OnlineColour(TOnlineState::NotConfigured).lightness() >=
          50);

  // ID 3 answers, where the folder has no unit: a state of its own, and the dock says the link
  // runs another configuration.
  QVERIFY(!view->lblOnlineNote->isVisible());
  QList<int> silent;
  for (int id = 4; id <= 21; ++id) silent << id;
  feed(FedLine(3, "application", Boards(21, 0, silent, nullptr),
               {FedUnit("DIO_1", 1, 1, 0, 0x11, nullptr), FedUnit("DIO_2", 1, 2, 0, 0x22, nullptr)}));
  QCOMPARE(state(3), QByteArray("stray"));
  QCOMPARE(colour(3), OnlineColour(TOnlineState::Stray));
  QCOMPARE(state(4), QByteArray("unconfigured"));
  QCOMPARE(state(1), QByteArray("answering"));
  QVERIFY(!view->windowTitle().contains(QStringLiteral("リンクダウン")));
  QVERIFY(view->lblOnlineNote->isVisible());
  QVERIFY2(view->lblOnlineNote->text().contains(QStringLiteral("別の構成")) &&
               view->lblOnlineNote->text().contains(QStringLiteral("ID 3 ")),
           qPrintable(view->lblOnlineNote->text()));

  // The trend follows the unit selected in the table.
  const auto row = view->tblOnline->findItems(QStringLiteral("DIO_2"), Qt::MatchExactly);
  QCOMPARE(row.size(), 1);
  view->tblOnline->selectRow(row[0]->row());
  QCOMPARE(view->trend->Unit(), QStringLiteral("DIO_2"));
  for (int k = 0; k < 3; ++k)
    feed(FedLine(4 + k, "application", "[]",
                 {FedUnit("DIO_1", 1, 1, 0, 0, nullptr), FedUnit("DIO_2", 1, 2, 0, 0x100 * (k + 1), nullptr)}));
  QCOMPARE(view->trend->Samples().size(), size_t(3));
  QCOMPARE(view->trend->Samples().back().input.value(0), quint16(0x300));
  QVERIFY(!view->trend->grab().isNull());
  QVERIFY(!view->lblOnlineNote->isVisible());  // nothing tells of another configuration any more

  // An unsaved placement: the view shows the saved files, and says so.
  guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kDio), frame->groups[2].picture);
  QTRY_VERIFY(view->lblOnlineNote->isVisible());
  QVERIFY2(view->lblOnlineNote->text().contains(QStringLiteral("保存")), qPrintable(view->lblOnlineNote->text()));
  SaveScreen(tool.main.get(), QStringLiteral("online-view-stray-unsaved"));
  tool.main->SetOnlineView(false);
}

// A link that runs another configuration than the folder's, then goes down: the simulator has
// DIO_2 on ID 3 where the folder has no unit, so ID 3 answers as a unit the files lack and the
// dock says the link runs another configuration; the simulator killed, the link is down, said
// once, and the units of its lines show trouble rather than each a time-out.
void TestVexaConfig::onlineViewShowsAStrayUnitAndALinkDown() {
  QTemporaryDir other;
  QVERIFY(other.isValid());
  const QString copied = CopySample(other.path());
  QVERIFY2(copied.isEmpty(), qPrintable(copied));
  QFile ini(other.path() + QStringLiteral("/Vexa.ini"));
  QVERIFY(ini.open(QIODevice::ReadOnly));
  QByteArray text = ini.readAll();
  ini.close();
  const qsizetype at = text.indexOf("[DIO_2]");
  QVERIFY(at >= 0);
  const qsizetype id = text.indexOf("Id=2", at);
  QVERIFY(id > at);
  text.replace(id, 4, "Id=3");
  QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate) && ini.write(text) == text.size());
  ini.close();

  SimLink link;
  const QString started = link.Start(other.path());
  QVERIFY2(started.isEmpty(), qPrintable(started));
  Tool tool;
  guitest::AnswerFolderQuestion(link.Folder());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  const auto state = [&](int line, int id) {
    return doc->Frame(0, line - 1)->groups[id - 1].number->property("OnlineState").toByteArray();
  };
  tool.main->SetOnlineView(true);
  TOnlineView* view = tool.main->OnlineView();
  QTRY_VERIFY_WITH_TIMEOUT(view->btnStart->isVisible(), 20000);
  AnswerBox(QMessageBox::Yes);
  QTest::mouseClick(view->btnStart, Qt::LeftButton);
  QVERIFY(guitest::WaitNoModal());
  QTRY_COMPARE_WITH_TIMEOUT(state(1, 3), QByteArray("stray"), 20000);
  QCOMPARE(state(1, 1), QByteArray("answering"));
  QVERIFY(view->lblOnlineNote->isVisible());
  QVERIFY2(view->lblOnlineNote->text().contains(QStringLiteral("別の構成")), qPrintable(view->lblOnlineNote->text()));
  QVERIFY(doc->Frame(0, 0)->groups[2].picture->toolTip().contains(QStringLiteral("応答あり (未設定のID)")));

  link.Kill();
  QTRY_VERIFY_WITH_TIMEOUT(view->lblOnline->text().contains(QStringLiteral("リンクダウン")), 10000);
  QCOMPARE(view->lblOnline->text().count(QStringLiteral("リンクダウン")), 1);
  for (int k : {1, 10, 12, 16}) QCOMPARE(state(1, k), QByteArray("trouble"));
  QCOMPARE(state(2, 5), QByteArray("trouble"));
  QCOMPARE(state(1, 3), QByteArray("unconfigured"));
  QVERIFY(!view->lblOnlineNote->isVisible());
  SaveScreen(tool.main.get(), QStringLiteral("online-view-sim-killed"));
  tool.main->SetOnlineView(false);
}
