/*
 * Tests the alarm window and the alert it opens by working their real widgets with keys, clicks
 * and pasted text. A window test makes a PlataformaFalsa first, then calls abrir, and most go on
 * to arm with armar and move time by assigning the fake's relogio; tique fires the timer without
 * waiting for it. Results are read from the widgets and from the messages and beeps the fake
 * recorded. The helpers reach the controls through janela, so abrir has to come before them. The
 * Horario::lida cases need no window.
 */
#include "ambiente.h"
#include "plataformafalsa.h"
#include "teclado.h"

#include "frmalerta.h"
#include "frmdespertador.h"
#include "horario.h"
#include "janelas.h"
#include "seletordata.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

// janela is a QPointer, so it turns null when the window is destroyed; tests wait on that with
// QTRY_VERIFY(!janela) to see that the alarm window is gone. The helpers look the controls up
// again on each call instead of keeping pointers into a window that may have closed.
class tst_alarm : public QObject
{
    Q_OBJECT

    QPointer<frmdespertador> janela;

    // As the main window opens it: made visible.
    frmdespertador *abrir()
    {
        janela = mostrar<frmdespertador>();
        // Keyboard focus, and with it the rule that runs on leaving the time box, needs an active
        // window. Failing to get one is just logged here, and the test goes on.
        if (!QTest::qWaitForWindowActive(janela))
            qWarning("the alarm window did not become active");
        return janela;
    }
    template <class T>
    static T *controle(const QWidget *w, const char *nome)
    {
        // Matches both the object name and the type T, and findChild gives null when either
        // differs, so a control renamed in the window has to be renamed in these calls too.
        return w->findChild<T *>(QString::fromLatin1(nome));
    }
    QLineEdit *campo(const char *nome) const { return controle<QLineEdit>(janela, nome); }
    QPlainTextEdit *mensagem() const { return controle<QPlainTextEdit>(janela, "txtmensagem"); }
    SeletorData *data() const { return controle<SeletorData>(janela, "cbodata"); }
    QPushButton *botao(const char *nome) const { return controle<QPushButton>(janela, nome); }
    // Searches inside janela, so it needs a living window. Tests that look at the timer after a
    // close or a ring take a QPointer to it beforehand.
    QTimer *timer() const { return janela->findChild<QTimer *>(QStringLiteral("tmralerta")); }
    void clicar(const char *nome) { QTest::mouseClick(botao(nome), Qt::LeftButton); }

    // Types into a box like a person: everything in it replaced, then the keys one by one.
    static void digitar(QWidget *caixa, const QString &texto)
    {
        caixa->setFocus();
        // Select all and delete come before the typing, so an empty texto leaves the box empty;
        // verificacoesEmOrdem clears the date that way.
        QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(caixa, Qt::Key_Delete);
        Teclado::teclar(caixa, texto);
    }
    // Pastes over the time box, then leaves it with Tab.
    void colarHora(const QString &texto)
    {
        // Focus stays in the box after the paste; the Tab is sent by sairDaHora. Keeping the two
        // apart lets a test read the text before the leaving rule rewrites it: "1950" first,
        // "19:50" after.
        QApplication::clipboard()->setText(texto);
        campo("txthora")->setFocus();
        QTest::keyClick(campo("txthora"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(campo("txthora"), Qt::Key_V, Qt::ControlModifier);
    }
    void sairDaHora() { QTest::keyClick(campo("txthora"), Qt::Key_Tab); }
    // Fills the four fields and arms.
    void armar(const QString &dia, const QString &hora)
    {
        // The date goes in as bare digits, day, month and year: 31122026 for 31/12/2026. The time
        // is pasted, so a row can use text that typing would not produce, such as "1a:00".
        digitar(data()->campo(), dia);
        colarHora(hora);
        sairDaHora();
        digitar(campo("txttitulo"), QStringLiteral("Remédio"));
        digitar(mensagem(), QStringLiteral("Tomar o comprimido"));
        clicar("cmdativar");
    }
    // One tick of the timer, as the event loop would run it.
    void tique() { QVERIFY(QMetaObject::invokeMethod(timer(), "timeout")); }
    // Armed as a person sees it: the timer runs, the buttons have swapped, and the four inputs are
    // locked, so the values accepted by cmdativar cannot be edited while the alarm waits.
    bool armado() const
    {
        return timer()->isActive() && !botao("cmdativar")->isEnabled() && botao("cmddesativar")->isEnabled()
               && !campo("txttitulo")->isEnabled() && !campo("txthora")->isEnabled() && !mensagem()->isEnabled()
               && !data()->isEnabled();
    }
    // Leaves cmddesativar out on purpose of the callers: it is enabled in a new window and
    // disabled after a disarm, and both count as not armed. Tests that care check that button
    // themselves.
    bool livre() const
    {
        return !timer()->isActive() && botao("cmdativar")->isEnabled() && campo("txttitulo")->isEnabled()
               && campo("txthora")->isEnabled() && mensagem()->isEnabled() && data()->isEnabled();
    }

private slots:
    // Qt Test calls init before each test function and also before each data row, so the cleaning
    // happens between rows too.
    void init() { Ambiente::limpar(); }

    void janelaEControles();
    void verificacoesEmOrdem();
    void armarEDesarmar();
    void tocaNoProximoTique();
    void tocaSoNoMinuto_data();
    void tocaSoNoMinuto();
    void filtroDeTeclas_data();
    void filtroDeTeclas();
    void regraAoSair_data();
    void regraAoSair();
    void horaLida_data();
    void horaLida();
    void outraJanelaNaoEhSaida();
    void fecharArmadoCancela_data();
    void fecharArmadoCancela();
    void minimizadoContinuaArmado();
    void alerta();
};

// Checks a freshly opened window before anything is typed. No clock is set here: the 31/12/2026
// expected from the picker is the date the fake starts with.
void tst_alarm::janelaEControles()
{
    PlataformaFalsa plataforma;
    abrir();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Despetador & Alerta"));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(janela->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // Equal minimum and maximum sizes are what makes a Qt window impossible to resize.
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    QCOMPARE(controle<QLabel>(janela, "lbldata")->text(), QStringLiteral("Selecione o dia do alerta"));
    QCOMPARE(controle<QLabel>(janela, "lblhora")->text(), QStringLiteral("Selecione a hora do alerta"));
    QCOMPARE(controle<QLabel>(janela, "lblexemplo")->text(), QStringLiteral("EX:  19:50"));
    QCOMPARE(controle<QLabel>(janela, "lbltitulo")->text(), QStringLiteral("Título do Alerta"));
    QCOMPARE(controle<QLabel>(janela, "lblmensagem")->text(), QStringLiteral("Mensagem do alerta"));
    QCOMPARE(controle<QLabel>(janela, "lblhora")->buddy(), campo("txthora"));
    QCOMPARE(botao("cmdativar")->text(), QStringLiteral("ATIVAR DESPERTADOR"));
    QCOMPARE(botao("cmddesativar")->text(), QStringLiteral("DESATIVAR DESPERTADOR"));
    QCOMPARE(botao("cmdcancelar")->text(), QStringLiteral("SAIR"));
    QCOMPARE(mensagem()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Not armed: empty boxes, everything enabled, the timer off; the picker starts on today.
    QCOMPARE(timer()->interval(), 400);
    QVERIFY(livre());
    // Enabled even though nothing is armed; the first click on it disables it, as armarEDesarmar
    // shows.
    QVERIFY(botao("cmddesativar")->isEnabled());
    QVERIFY(campo("txthora")->text().isEmpty() && campo("txttitulo")->text().isEmpty());
    QVERIFY(mensagem()->toPlainText().isEmpty());
    QCOMPARE(data()->texto(), QStringLiteral("31/12/2026"));
    QVERIFY(plataforma.mensagens.isEmpty());
}

// Fills the fields one at a time and tries to arm after each step. The collected messages show
// that the checks go date, time, title, message, that a refusal names the first field at fault,
// and that blanks count as empty.
void tst_alarm::verificacoesEmOrdem()
{
    PlataformaFalsa plataforma;
    abrir();
    QStringList vistas;
    const auto tentar = [&] {
        clicar("cmdativar");
        for (const auto &m : std::as_const(plataforma.mensagens)) {
            QCOMPARE(m.titulo, QStringLiteral("Aviso"));
            QCOMPARE(m.icone, QMessageBox::Warning);
            QCOMPARE(m.botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        // The message is taken out so that the next click starts from an empty list. An empty
        // string stands for a click that brought no message, which is expected of the last one
        // alone.
        vistas << (plataforma.mensagens.isEmpty() ? QString() : plataforma.mensagens.takeLast().texto);
    };
    // The picker opens on today, so the date has to be cleared to get its refusal.
    digitar(data()->campo(), QString());
    tentar();
    digitar(data()->campo(), QStringLiteral("31022027")); // no such day: no date either
    tentar();
    digitar(data()->campo(), QStringLiteral("05012027"));
    tentar();
    // Blanks are pasted because the time box drops typed spaces, as the row "letras e espaços"
    // shows.
    colarHora(QStringLiteral("   "));
    tentar();
    digitar(campo("txthora"), QStringLiteral("8:15"));
    tentar();
    digitar(campo("txttitulo"), QStringLiteral("    "));
    tentar();
    digitar(campo("txttitulo"), QStringLiteral("Reunião"));
    tentar();
    digitar(mensagem(), QStringLiteral("  "));
    tentar();
    // Eight refusals so far, two for each field, and none may have started the timer or locked a
    // control.
    QVERIFY(livre());
    digitar(mensagem(), QStringLiteral("Sala 3"));
    tentar();
    QCOMPARE(vistas, QStringList({"A data deve ser definida!", "A data deve ser definida!", "A hora deve ser definida!",
                                  "A hora deve ser definida!", "O titulo do alerta deve ser definido!",
                                  "O titulo do alerta deve ser definido!", "A mensagem do alerta deve ser definida!",
                                  "A mensagem do alerta deve ser definida!", QString()}));
    QVERIFY(armado());
}

void tst_alarm::armarEDesarmar()
{
    PlataformaFalsa plataforma;
    abrir();
    // Disarming what is not armed only leaves that button disabled.
    clicar("cmddesativar");
    QVERIFY(livre());
    QVERIFY(!botao("cmddesativar")->isEnabled());

    // The fake clock starts at 10:00, so an alarm for 11:00 cannot fall due while the real timer
    // runs during this test.
    armar(QStringLiteral("31122026"), QStringLiteral("11:00"));
    QVERIFY(armado());
    clicar("cmddesativar");
    QVERIFY(livre());
    QVERIFY(!botao("cmddesativar")->isEnabled());
    QCOMPARE(campo("txthora")->text(), QStringLiteral("11:00"));
    QCOMPARE(campo("txttitulo")->text(), QStringLiteral("Remédio"));
    // Disarming kept the contents, so a second click on cmdativar is enough to arm again, with
    // nothing retyped.
    clicar("cmdativar");
    QVERIFY(armado());
    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(plataforma.bipes, 0);
}

void tst_alarm::tocaNoProximoTique()
{
    PlataformaFalsa plataforma;
    // Twenty seconds into the very minute the alarm is set for: it still has to ring, since the
    // alarm is for the minute and not for its first second.
    plataforma.relogio = QDateTime(QDate(2026, 12, 31), QTime(10, 0, 20));
    abrir();
    armar(QStringLiteral("31122026"), QStringLiteral("10:00"));
    QVERIFY(armado());
    // The real timer, not a tick by hand: it rings, shows the alert and closes the alarm window.
    QTRY_VERIFY(aberta<frmalerta>());
    // Retried, because the window may be deleted later, from the event loop; the QPointer turns
    // null at that point.
    QTRY_VERIFY(!janela);
    frmalerta *alerta = aberta<frmalerta>();
    QVERIFY(alerta->isVisible());
    QCOMPARE(controle<QLineEdit>(alerta, "txttitulo")->text(), QStringLiteral("Remédio"));
    QCOMPARE(controle<QPlainTextEdit>(alerta, "txtmensagem")->toPlainText(), QStringLiteral("Tomar o comprimido"));
    // One beep when it rings, one when the alert loads.
    QCOMPARE(plataforma.bipes, 2);
    QVERIFY(plataforma.mensagens.isEmpty());
}

// Each row lists the clock readings of successive ticks. The alarm is armed at the first reading,
// so that value decides whether the minute was already past when it was set.
void tst_alarm::tocaSoNoMinuto_data()
{
    QTest::addColumn<QString>("dia");
    QTest::addColumn<QString>("hora");
    QTest::addColumn<QList<QDateTime>>("relogios");
    QTest::addColumn<int>("toca"); // the tick that rings, -1 for none
    const QDate hoje(2026, 12, 31);
    const auto em = [](const QDate &d, int h, int m, int s = 0, int ms = 0) { return QDateTime(d, QTime(h, m, s, ms)); };
    // Armed and ticked at 10:00:40, inside the minute: tick 0 rings.
    QTest::newRow("no minuto atual") << "31122026" << "10:00" << QList<QDateTime>{em(hoje, 10, 0, 40)} << 0;
    // One millisecond before 10:01 is still too early; the tick at 10:01 sharp rings.
    QTest::newRow("na virada do minuto") << "31122026" << "10:01"
                                         << QList<QDateTime>{em(hoje, 10, 0, 59, 999), em(hoje, 10, 1)} << 1;
    // "7:05" is not padded on leaving the box, so it has to match 07:05 as typed.
    QTest::newRow("hora sem zero à esquerda") << "31122026" << "7:05"
                                              << QList<QDateTime>{em(hoje, 7, 4, 59), em(hoje, 7, 5, 30)} << 1;
    // The time alone is not enough: 10:00 on the day before passes in silence.
    QTest::newRow("outro dia") << "01012027" << "10:00"
                               << QList<QDateTime>{em(hoje, 10, 0), em(QDate(2027, 1, 1), 10, 0)} << 1;
    // Set at 10:00 for 09:59. It was over when armed, so it stays silent, and reaching 09:59 on
    // the next day does not wake it either.
    QTest::newRow("minuto já passado") << "31122026" << "09:59"
                                       << QList<QDateTime>{em(hoje, 10, 0), em(hoje, 23, 59),
                                                           em(QDate(2027, 1, 1), 9, 59)}
                                       << -1;
    QTest::newRow("dia já passado") << "30122026" << "10:00"
                                    << QList<QDateTime>{em(hoje, 10, 0), em(hoje, 10, 1)} << -1;
    // Arming accepts this text because it is not blank, but it is no time of day, so no tick can
    // match it.
    QTest::newRow("hora que não é hora") << "31122026" << "1a:00" << QList<QDateTime>{em(hoje, 10, 0)} << -1;
    // A minute no tick fell in still rings, at the first tick after it.
    QTest::newRow("relógio adiantado por cima do minuto") << "31122026" << "10:05"
                                                          << QList<QDateTime>{em(hoje, 10, 0), em(hoje, 10, 4, 59),
                                                                              em(hoje, 10, 7), em(hoje, 10, 7, 0, 400)}
                                                          << 2;
    // Set at 22:00 for 23:00 and next ticked at 08:00 on the following day: the missed alarm rings
    // late, across the change of date.
    QTest::newRow("suspenso até o dia seguinte") << "31122026" << "23:00"
                                                 << QList<QDateTime>{em(hoje, 22, 0), em(QDate(2027, 1, 1), 8, 0)} << 1;
    // Going back from 10:00 to 09:00 neither rings nor disarms; the alarm waits for 10:05, at tick
    // 3.
    QTest::newRow("relógio atrasado antes do minuto") << "31122026" << "10:05"
                                                      << QList<QDateTime>{em(hoje, 10, 0), em(hoje, 9, 0),
                                                                          em(hoje, 10, 4), em(hoje, 10, 5)}
                                                      << 3;
}

void tst_alarm::tocaSoNoMinuto()
{
    QFETCH(QString, dia);
    QFETCH(QString, hora);
    QFETCH(QList<QDateTime>, relogios);
    QFETCH(int, toca);
    PlataformaFalsa plataforma;
    // The clock is set before arming, since a minute past at that moment stays silent, while one
    // that passes afterwards rings late.
    plataforma.relogio = relogios.first();
    abrir();
    armar(dia, hora);
    QVERIFY(armado());
    // Taken now because the ring closes the window, and the timer may go with it.
    const QPointer<QTimer> relogio = timer();
    for (int i = 0; i < relogios.size(); ++i) {
        plataforma.relogio = relogios[i];
        tique();
        // Compared at each tick, so an alert that comes too early fails as surely as one that does
        // not come.
        QCOMPARE(aberta<frmalerta>() != nullptr, i == toca);
        if (i == toca)
            break;
        // A silent tick leaves the alarm armed, even when its minute is over for good.
        QVERIFY(armado());
    }
    if (toca >= 0) {
        QCOMPARE(plataforma.bipes, 2);
        QVERIFY(!relogio || !relogio->isActive());
        QTRY_VERIFY(!janela);
    } else {
        QCOMPARE(plataforma.bipes, 0);
    }
}

// The rows show that a digit is taken or dropped according to where the caret stands: at most two
// before the colon and two after it.
void tst_alarm::filtroDeTeclas_data()
{
    // Keys as typed; "<" moves the caret one place left, "^" to the start, "~" is a backspace.
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("resultado");
    QTest::newRow("hora completa") << "19:50" << "19:50";
    // Without a colon, the 5 would be a third hour digit, so it is dropped and "19" stays.
    QTest::newRow("terceiro dígito sem dois pontos") << "195" << "19";
    QTest::newRow("dois pontos depois de um dígito") << "7:05" << "7:05";
    QTest::newRow("segundo dois pontos") << "19::50:" << "19:50";
    QTest::newRow("terceiro dígito nos minutos") << "19:505" << "19:50";
    QTest::newRow("letras e espaços") << "1a 9h" << "19";
    // With "1:30" and the caret at the start, the hour has one place free, so the 2 makes it 21.
    QTest::newRow("cursor antes dos dois pontos, uma casa livre") << "1:30^2" << "21:30";
    QTest::newRow("cursor antes dos dois pontos, horas cheias") << "12:30^9" << "12:30";
    // Two steps left of the end of "12:30" is just after the colon, where both minute places are
    // taken.
    QTest::newRow("cursor logo após os dois pontos, minutos cheios") << "12:30<<9" << "12:30";
    // The caret stands before the 3, so the 4 goes in front of it and the minutes become 43.
    QTest::newRow("cursor nos minutos, uma casa livre") << "12:3<4" << "12:43";
    // Six backspaces for five characters: the last one meets an empty box and does no harm to what
    // follows.
    QTest::newRow("apagar sempre passa") << "19:50~~~~~~15" << "15";
    QTest::newRow("apagar e corrigir os minutos") << "19:50~~15" << "19:15";
}

void tst_alarm::filtroDeTeclas()
{
    QFETCH(QString, teclas);
    QFETCH(QString, resultado);
    PlataformaFalsa plataforma;
    abrir();
    QLineEdit *hora = campo("txthora");
    hora->setFocus();
    // Sent key by key, because the result depends on the text and the caret at each keystroke.
    for (const QChar c : teclas) {
        if (c == u'<')
            QTest::keyClick(hora, Qt::Key_Left);
        else if (c == u'^')
            QTest::keyClick(hora, Qt::Key_Home);
        else if (c == u'~')
            QTest::keyClick(hora, Qt::Key_Backspace);
        else
            QTest::keyClick(hora, char(c.unicode()));
    }
    QCOMPARE(hora->text(), resultado);
}

// On leaving the box, a time that can be read as it stands is kept as typed, and other numbers are
// brought into the day.
void tst_alarm::regraAoSair_data()
{
    QTest::addColumn<QString>("colado");
    QTest::addColumn<QString>("resultado");
    QTest::newRow("7:05 fica") << "7:05" << "7:05";
    QTest::newRow("9:30 fica") << "9:30" << "9:30";
    QTest::newRow("19:50 fica") << "19:50" << "19:50";
    // Four digits without a colon are split after the second one.
    QTest::newRow("1950 ganha os dois pontos") << "1950" << "19:50";
    QTest::newRow("0705") << "0705" << "07:05";
    // Hours wrap at 24: 25 - 24 = 1, written with two digits.
    QTest::newRow("25:00 dá a volta") << "25:00" << "01:00";
    // 75 minutes are 1 hour and 15, so 23:75 is 24:15, which wraps to 00:15.
    QTest::newRow("minutos além de 59") << "23:75" << "00:15";
    // The leading space makes the rule rewrite the text, and the rewritten hour gets its zero,
    // unlike the "7:05" above.
    QTest::newRow("com espaço antes") << " 8:30" << "08:30";
    QTest::newRow("letras") << "ab:cd" << "ab:cd";
    QTest::newRow("vazio") << "" << "";
}

void tst_alarm::regraAoSair()
{
    QFETCH(QString, colado);
    QFETCH(QString, resultado);
    PlataformaFalsa plataforma;
    abrir();
    colarHora(colado);
    // Pasting is not filtered by the keys' rule.
    QCOMPARE(campo("txthora")->text(), colado);
    sairDaHora();
    QCOMPARE(campo("txthora")->text(), resultado);
    // The Tab still moves on to the title, so the rule does not hold the focus back, whatever the
    // text was.
    QCOMPARE(QApplication::focusWidget(), campo("txttitulo"));
}

// Reading is stricter than the rule on leaving the box: "25:00" and "1950" are corrected there but
// give no time here.
void tst_alarm::horaLida_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("lida"); // "" when it is no time of day
    QTest::newRow("meia-noite") << "00:00" << "00:00";
    QTest::newRow("último minuto do dia") << "23:59" << "23:59";
    QTest::newRow("24:00 não é hora do dia") << "24:00" << "";
    QTest::newRow("hora 25") << "25:00" << "";
    QTest::newRow("minuto 60") << "12:60" << "";
    QTest::newRow("sem zero à esquerda") << "7:5" << "07:05";
    // Seconds are accepted when valid and then dropped, so 07:05:59 is 07:05.
    QTest::newRow("com segundos") << "07:05:59" << "07:05";
    QTest::newRow("segundo 60") << "07:05:60" << "";
    QTest::newRow("espaços em volta") << " 19:50 " << "19:50";
    QTest::newRow("letra") << "1a:00" << "";
    QTest::newRow("sem dois-pontos") << "1950" << "";
    QTest::newRow("vazio") << "" << "";
}

void tst_alarm::horaLida()
{
    QFETCH(QString, texto);
    QFETCH(QString, lida);
    QCOMPARE(Horario::lida(texto), lida);
}

void tst_alarm::outraJanelaNaoEhSaida()
{
    PlataformaFalsa plataforma;
    abrir();
    colarHora(QStringLiteral("1950"));
    // Switching to another window does not leave the box; the rule waits for a move to another control.
    QWidget outra;
    outra.show();
    // The time box loses the focus here through a change of window, which must not count as
    // leaving it.
    QVERIFY(QTest::qWaitForWindowActive(&outra));
    QCOMPARE(campo("txthora")->text(), QStringLiteral("1950"));
    outra.close();
    janela->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(janela));
    // Coming back gives the focus to the same box with its text untouched, so the later Tab is the
    // first real exit.
    QCOMPARE(QApplication::focusWidget(), campo("txthora"));
    QCOMPARE(campo("txthora")->text(), QStringLiteral("1950"));
    sairDaHora();
    QCOMPARE(campo("txthora")->text(), QStringLiteral("19:50"));
}

void tst_alarm::fecharArmadoCancela_data()
{
    QTest::addColumn<bool>("pelaCaixaDeFechar");
    QTest::newRow("SAIR") << false;
    QTest::newRow("caixa de fechar") << true;
}

void tst_alarm::fecharArmadoCancela()
{
    QFETCH(bool, pelaCaixaDeFechar);
    PlataformaFalsa plataforma;
    // Ten seconds early, so the alarm is armed and waiting when the window closes.
    plataforma.relogio = QDateTime(QDate(2026, 12, 31), QTime(9, 59, 50));
    abrir();
    armar(QStringLiteral("31122026"), QStringLiteral("10:00"));
    QVERIFY(armado());
    const QPointer<QTimer> relogio = timer();
    // The alarm falls due just before the close, so a timer that outlived the window would ring at
    // its next tick.
    plataforma.relogio = QDateTime(QDate(2026, 12, 31), QTime(10, 0));
    if (pelaCaixaDeFechar)
        janela->close();
    else
        clicar("cmdcancelar");
    QVERIFY(!relogio || !relogio->isActive());
    QTRY_VERIFY(!janela);
    // Longer than the timer's 400 ms interval, which gives a surviving timer time for at least one
    // tick.
    QTest::qWait(500);
    QVERIFY(!aberta<frmalerta>());
    QCOMPARE(plataforma.bipes, 0);

    // The next opening starts not armed, with empty fields.
    abrir();
    QVERIFY(livre());
    QVERIFY(campo("txthora")->text().isEmpty());
}

void tst_alarm::minimizadoContinuaArmado()
{
    PlataformaFalsa plataforma;
    plataforma.relogio = QDateTime(QDate(2026, 12, 31), QTime(9, 59));
    abrir();
    armar(QStringLiteral("31122026"), QStringLiteral("10:00"));
    // Minimizing is not closing: the timer keeps running, and the ring still closes the window.
    janela->showMinimized();
    QVERIFY(armado());
    plataforma.relogio = QDateTime(QDate(2026, 12, 31), QTime(10, 0, 1));
    tique();
    QVERIFY(aberta<frmalerta>());
    QTRY_VERIFY(!janela);
}

void tst_alarm::alerta()
{
    PlataformaFalsa plataforma;
    plataforma.relogio = QDateTime(QDate(2026, 12, 31), QTime(10, 0));
    abrir();
    armar(QStringLiteral("31122026"), QStringLiteral("10:00"));
    // The alert is reached by a real ring and not built directly, so its contents come the way
    // they do in use.
    tique();
    frmalerta *janelaAlerta = aberta<frmalerta>();
    QVERIFY(janelaAlerta);
    QCOMPARE(janelaAlerta->windowTitle(), QStringLiteral("ALERTA / DESPERTADOR"));
    const Qt::WindowFlags flags = janelaAlerta->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Qt sets this attribute by itself for ordinary windows but not for tool windows like this
    // one. With it, an alert left as the last open window still keeps the program running until it
    // is closed.
    QVERIFY(janelaAlerta->testAttribute(Qt::WA_QuitOnClose));
    QCOMPARE(janelaAlerta->minimumSize(), janelaAlerta->maximumSize());
    QCOMPARE(controle<QLabel>(janelaAlerta, "lblfaixa")->text(), QStringLiteral("ALERTA / DESPERTADOR"));
    QCOMPARE(controle<QLabel>(janelaAlerta, "lbltitulo")->text(), QStringLiteral("TÍTULO DO ALERTA"));
    QCOMPARE(controle<QLabel>(janelaAlerta, "lblmensagem")->text(), QStringLiteral("MENSAGEM DO ALERTA"));
    auto *titulo = controle<QLineEdit>(janelaAlerta, "txttitulo");
    auto *texto = controle<QPlainTextEdit>(janelaAlerta, "txtmensagem");
    QVERIFY(titulo->isReadOnly() && texto->isReadOnly());
    QCOMPARE(titulo->font().pointSize(), 12);
    QCOMPARE(texto->font().pointSize(), 12);
    QCOMPARE(texto->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    auto *fechar = controle<QPushButton>(janelaAlerta, "cmdcancelar");
    QCOMPARE(fechar->text(), QStringLiteral("&Fechar"));
    QTest::mouseClick(fechar, Qt::LeftButton);
    QTRY_VERIFY(!aberta<frmalerta>());
}

// The test class is declared in a .cpp file, so the moc output has to be included after it in this
// same file.
LUMARO_TEST_MAIN(tst_alarm)
#include "tst_alarm.moc"
