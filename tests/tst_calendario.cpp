/*
 * Checks how appointments are read from, written to and imported from iCalendar text, against a
 * fixed day and time zone so that no result depends on the clock or the machine. The reading tests
 * pass bytes to lerIcalendario and compare the appointments, flattened to one text line each,
 * along with the count of skipped components. The tests that store appointments connect to the
 * database first and compare its rows in the same flattened form. The round trip goes from rows to
 * appointments to text and back to rows, emptying the table in between so that the import has to
 * rebuild it.
 */
#include "ambiente.h"
#include "plataformafalsa.h"

#include "banco.h"
#include "conexao.h"
#include "importacaoical.h"

#include <QFile>
#include <QTimeZone>
#include <QUuid>

namespace {

// At UTC-3 on the dates used here, so an expected local hour is the UTC hour less three: 13:00Z
// reads as 10:00.
const QTimeZone SaoPaulo("America/Sao_Paulo");
// A Wednesday. Repeating events are resolved against this day, so moving it changes the dates
// expected of the weekly and yearly cases.
const QDate Hoje(2026, 3, 11);

// A calendar around the given components, lines ended as RFC 5545 ends them.
QByteArray calendario(const QByteArray &componentes)
{
    // Components are written with bare "\n" line ends. One that already carried "\r\n" would come
    // out as "\r\r\n" after the replacement below.
    QByteArray texto = "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Teste//Teste//PT\n" + componentes + "END:VCALENDAR\n";
    return texto.replace("\n", "\r\n");
}

// `inicio` is a whole DTSTART property without its line end, while `extra` holds complete lines,
// each ending in "\n"; without that last one, END:VEVENT would be glued to the property before it.
// The title is built from the UID, so uid "a" is expected back as "Evento a".
QByteArray evento(const QByteArray &uid, const QByteArray &inicio, const QByteArray &extra = {})
{
    return "BEGIN:VEVENT\nUID:" + uid + "\nDTSTAMP:20260101T000000Z\n" + inicio + "\nSUMMARY:Evento " + uid + "\n" + extra
           + "END:VEVENT\n";
}

// "data|hora|título|local|descrição|uid" of each appointment.
QStringList linhas(const QList<Compromisso> &compromissos)
{
    // Empty fields leave their bars side by side: an all-day event with neither place nor
    // description gives "2026/03/15||Evento a|||a". The order of the appointments is kept, so
    // comparisons check that too.
    QStringList lista;
    for (const Compromisso &c : compromissos)
        lista << QStringList{c.data, c.hora, c.titulo, c.local, c.descricao, c.uid}.join(u'|');
    return lista;
}

// The stored rows in the same six-field form as linhas(), but straight from the columns, so the
// blanks kept at the end of a field show up in the comparison. Sorting by codigo leaves an updated
// row in its old place.
QStringList guardados()
{
    QStringList lista;
    Leitura consulta(Conexao(), QStringLiteral("select Data, hora, Titulo, local, descricao, uid from compromisso"
                                               " order by codigo"));
    while (consulta.proxima()) {
        QStringList campos;
        for (int i = 0; i < 6; ++i)
            campos << consulta.texto(i).toString();
        lista << campos.join(u'|');
    }
    return lista;
}

// Codes by date, as input for lerCompromissos. The round trip inserts its rows with rising dates,
// so this order and the codigo order of guardados() agree there.
QList<qint64> codigos()
{
    QList<qint64> lista;
    Leitura consulta(Conexao(), QStringLiteral("select codigo from compromisso order by Data, codigo"));
    while (consulta.proxima())
        lista << consulta.inteiro(0);
    return lista;
}

// A missing fixture ends the whole run through qFatal: QVERIFY leaves with a plain return, which a
// function that returns a value cannot use.
QByteArray fixture(const QString &nome)
{
    QFile arquivo(QStringLiteral(PASTA_CALENDARIOS "/") + nome);
    if (!arquivo.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(nome));
    return arquivo.readAll();
}

} // namespace

// QtTest runs each private slot as a test, and a slot named with `_data` supplies the rows for the
// test of the same name.
class tst_calendario : public QObject
{
    Q_OBJECT

private slots:
    // Called by QtTest before each test function and again before each data row, so no row sees
    // what an earlier one left behind.
    void init() { Ambiente::limpar(); }
    void leitura_data();
    void leitura();
    void arquivosDeOutrosProgramas_data();
    void arquivosDeOutrosProgramas();
    void escrita();
    void idaEVolta();
    void uidConhecidoAtualiza();
    void uidsDeNovosCompromissos();
};

// Each row gives the text, whether it counts as a calendar, the appointments expected and the
// number of components skipped. Column names and types must match the QFETCH lines of leitura(),
// which is why empty lists are spelled out as QStringList().
void tst_calendario::leitura_data()
{
    QTest::addColumn<QByteArray>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<QStringList>("esperados");
    QTest::addColumn<int>("ignorados");

    QTest::newRow("dia inteiro") << calendario(evento("a", "DTSTART;VALUE=DATE:20260315")) << true
                                 << QStringList{"2026/03/15||Evento a|||a"} << 0;
    // 13:00Z less three hours is 10:00 on the same day.
    QTest::newRow("hora em UTC") << calendario(evento("b", "DTSTART:20260315T130000Z")) << true
                                 << QStringList{"2026/03/15|10:00|Evento b|||b"} << 0;
    // 02:00Z on the 16th is 23:00 on the 15th in São Paulo, so the date has to be taken after the
    // conversion, not from the digits in the file.
    QTest::newRow("UTC que muda o dia") << calendario(evento("b2", "DTSTART:20260316T020000Z")) << true
                                        << QStringList{"2026/03/15|23:00|Evento b2|||b2"} << 0;
    // With neither a Z nor a TZID the time belongs to no zone and is kept as written.
    QTest::newRow("hora flutuante") << calendario(evento("c", "DTSTART:20260315T083000")) << true
                                    << QStringList{"2026/03/15|08:30|Evento c|||c"} << 0;
    // A zone the file defines under a name of its own, as Outlook names them.
    QTest::newRow("TZID definido no arquivo")
        << calendario("BEGIN:VTIMEZONE\nTZID:Hora de Tóquio\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                      "TZOFFSETFROM:+0900\nTZOFFSETTO:+0900\nEND:STANDARD\nEND:VTIMEZONE\n"
                      + evento("d", "DTSTART;TZID=Hora de Tóquio:20260316T090000"))
        << true << QStringList{"2026/03/15|21:00|Evento d|||d"} << 0;
    // A zone only named: libical's own definition of it serves (Lisbon is at UTC+0 in mid-March).
    QTest::newRow("TZID sem definição") << calendario(evento("e", "DTSTART;TZID=Europe/Lisbon:20260315T140000")) << true
                                        << QStringList{"2026/03/15|11:00|Evento e|||e"} << 0;
    // Doubled backslashes are C++ escapes: the file holds `\,`, `\;`, `\n` and `\\`, which must be
    // read as a comma, a semicolon, a line break and one backslash.
    QTest::newRow("textos com escapes")
        << calendario(evento("f", "DTSTART;VALUE=DATE:20260401",
                             "LOCATION:Rua A\\, 10\\; fundos\nDESCRIPTION:linha um\\nlinha dois\\\\\n"))
        << true << QStringList{"2026/04/01||Evento f|Rua A, 10; fundos|linha um\nlinha dois\\|f"} << 0;
    // The series began on Monday 5 January; counted from Wednesday 11 March, its next occurrence
    // is Monday the 16th. The rule itself is kept as a last line of the description.
    QTest::newRow("semanal, na próxima segunda")
        << calendario(evento("g", "DTSTART:20260105T190000", "RRULE:FREQ=WEEKLY;BYDAY=MO\nDESCRIPTION:Aula\n")) << true
        << QStringList{"2026/03/16|19:00|Evento g||Aula\nRepetição (iCalendar): RRULE:FREQ=WEEKLY;BYDAY=MO|g"} << 0;
    // An occurrence on the day itself still counts as the next one. With no description in the
    // event, the rule's line stands alone, with no line break before it.
    QTest::newRow("anual, hoje")
        << calendario(evento("h", "DTSTART;VALUE=DATE:19800311", "RRULE:FREQ=YEARLY\n")) << true
        << QStringList{"2026/03/11||Evento h||Repetição (iCalendar): RRULE:FREQ=YEARLY|h"} << 0;
    // COUNT=3 from 1 January gives the 1st, 2nd and 3rd, all past, so the last of them is the date
    // kept.
    QTest::newRow("repetição que acabou: a última")
        << calendario(evento("i", "DTSTART;VALUE=DATE:20260101", "RRULE:FREQ=DAILY;COUNT=3\n")) << true
        << QStringList{"2026/01/03||Evento i||Repetição (iCalendar): RRULE:FREQ=DAILY;COUNT=3|i"} << 0;
    // A changed occurrence belongs to its series.
    QTest::newRow("ocorrência alterada")
        << calendario(evento("j", "DTSTART;VALUE=DATE:20260320")
                      + evento("j", "DTSTART;VALUE=DATE:20260322", "RECURRENCE-ID;VALUE=DATE:20260321\n"))
        << true << QStringList{"2026/03/20||Evento j|||j"} << 0;
    // One appointment per UID: the second event, on the 25th, takes the place of the first, and
    // the one replaced is not counted as skipped.
    QTest::newRow("mesmo UID duas vezes")
        << calendario(evento("k", "DTSTART;VALUE=DATE:20260320") + evento("k", "DTSTART;VALUE=DATE:20260325"))
        << true << QStringList{"2026/03/25||Evento k|||k"} << 0;
    // The task and the note make the count of two; they neither spoil the file nor keep the event
    // beside them from being read.
    QTest::newRow("tarefas e notas")
        << calendario("BEGIN:VTODO\nUID:t1\nDTSTAMP:20260101T000000Z\nSUMMARY:Comprar pão\nEND:VTODO\n"
                      "BEGIN:VJOURNAL\nUID:n1\nDTSTAMP:20260101T000000Z\nSUMMARY:Diário\nEND:VJOURNAL\n"
                      + evento("l", "DTSTART;VALUE=DATE:20260320"))
        << true << QStringList{"2026/03/20||Evento l|||l"} << 2;
    // Without a DTSTART there is no day to file the event under: it is counted as skipped, yet the
    // calendar remains valid.
    QTest::newRow("evento sem data") << calendario("BEGIN:VEVENT\nUID:m\nSUMMARY:Sem data\nEND:VEVENT\n") << true
                                     << QStringList() << 1;
    QTest::newRow("dois calendários num arquivo")
        << calendario(evento("n", "DTSTART;VALUE=DATE:20260320")) + calendario(evento("o", "DTSTART;VALUE=DATE:20260321"))
        << true << QStringList{"2026/03/20||Evento n|||n", "2026/03/21||Evento o|||o"} << 0;
    QTest::newRow("arquivo que não é calendário") << QByteArray("nome;telefone\nAna;1234\n") << false << QStringList() << 0;
    // A vCard uses the same BEGIN/END line syntax, so well-formed lines alone do not make a
    // calendar.
    QTest::newRow("vCard") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nEND:VCARD\r\n") << false << QStringList()
                           << 0;
    QTest::newRow("vazio") << QByteArray() << false << QStringList() << 0;
}

void tst_calendario::leitura()
{
    QFETCH(QByteArray, texto);
    QFETCH(bool, valido);
    QFETCH(QStringList, esperados);
    QFETCH(int, ignorados);
    const CalendarioLido lido = lerIcalendario(texto, Hoje, SaoPaulo);
    QCOMPARE(lido.valido, valido);
    QCOMPARE(linhas(lido.compromissos), esperados);
    QCOMPARE(lido.ignorados, ignorados);
}

void tst_calendario::arquivosDeOutrosProgramas_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QStringList>("esperados");
    QTest::addColumn<int>("ignorados");
    QTest::newRow("Google Agenda")
        << "google.ics"
        << QStringList{"2026/04/20|09:30|Reunião de planejamento|Sala 3, 2º andar|Pauta: orçamento, contratos\nTrazer o"
                       " notebook|4mfk2b0c7q6h1sv0j2l8n5g3pd@google.com",
                       "2026/04/21||Tiradentes|||0a1b2c3d4e5f@google.com"}
        << 0;
    // The line break that ends Outlook's description is kept, hence the "\n" just before the bar.
    QTest::newRow("Outlook") << "outlook.ics"
                             << QStringList{"2026/05/12|14:30|Dentista|Clínica Boa Saúde|Consulta de rotina\n|"
                                            "040000008200E00074C5B7101A82E00800000000D0B9E1E2F17DDA0100000000000000001"
                                            "0000000A1B2C3D4E5F60718293A4B5C6D7E8F90"}
                             << 0;
    // Lisbon is at UTC+0 until the last Sunday of March: 19:00 there is 16:00 here.
    QTest::newRow("Thunderbird")
        << "thunderbird.ics"
        << QStringList{"2026/03/16|16:00|Aula de português||Repetição (iCalendar): RRULE:FREQ=WEEKLY;BYDAY=MO|"
                       "7d3f5a2e-91c4-4b8e-a0d2-5c6e7f8a9b01"}
        << 1;
}

// Same comparison as leitura(), on whole fixture files. There is no column for validity, since
// each of these files must be accepted.
void tst_calendario::arquivosDeOutrosProgramas()
{
    QFETCH(QString, arquivo);
    QFETCH(QStringList, esperados);
    QFETCH(int, ignorados);
    const CalendarioLido lido = lerIcalendario(fixture(arquivo), Hoje, SaoPaulo);
    QVERIFY(lido.valido);
    QCOMPARE(linhas(lido.compromissos), esperados);
    QCOMPARE(lido.ignorados, ignorados);
}

void tst_calendario::escrita()
{
    // Three kinds of hour: a clock time, a blank, and words that are no time. The blanks at the
    // ends of some fields follow the way rows are stored, and must not reach the file.
    const QList<Compromisso> compromissos = {
        {"2026/03/15", "19:50 ", "Jantar", "Centro ", "Levar vinho, queijo; pão ", "u1"},
        {"2026/03/16", " ", "Feriado", " ", " ", "u2"},
        {"2026/03/17", "de manhã", "Banco", "", "", "u3"},
    };
    const QByteArray texto = escreverIcalendario(compromissos, SaoPaulo);
    QVERIFY2(texto.contains("BEGIN:VTIMEZONE\r\nTZID:America/Sao_Paulo\r\n"), texto.constData());
    QVERIFY2(texto.contains("DTSTART;TZID=America/Sao_Paulo:20260315T195000\r\n"), texto.constData());
    QVERIFY2(texto.contains("DTSTART;VALUE=DATE:20260316\r\n"), texto.constData());
    // An hour that cannot be read as a time makes an all-day event, with the words carried in a
    // property of the program's own. Either order of the two properties is accepted, as their
    // order has no meaning in iCalendar.
    QVERIFY2(texto.contains("DTSTART;VALUE=DATE:20260317\r\nX-LUMARO-HORA:de manhã\r\n")
                 || texto.contains("X-LUMARO-HORA:de manhã\r\nDTSTART;VALUE=DATE:20260317\r\n"),
             texto.constData());
    QVERIFY2(texto.contains("DESCRIPTION:Levar vinho\\, queijo\\; pão\r\n"), texto.constData());
    QVERIFY2(texto.contains("UID:u2\r\n"), texto.constData());
    // libical puts a prefix holding this word before the names of its built-in zones; the written
    // TZID must be the plain zone name.
    QVERIFY2(!texto.contains("freeassociation"), texto.constData());
    QCOMPARE(texto.count("BEGIN:VEVENT"), 3);
    // Where libical knows no zone, times are written in UTC.
    const QByteArray utc = escreverIcalendario(compromissos.mid(0, 1), QTimeZone(-3 * 3600));
    // 19:50 at UTC-3 is 22:50Z. Times in UTC refer to no zone, so no VTIMEZONE may be written
    // either.
    QVERIFY2(utc.contains("DTSTART:20260315T225000Z\r\n") && !utc.contains("VTIMEZONE"), utc.constData());
}

void tst_calendario::idaEVolta()
{
    PlataformaFalsa plataforma;
    ConectarBanco();
    // Five values a row, in the order of the first five columns; the UID is added as the sixth
    // when the row is inserted. The texts include what needs escaping: a comma, a semicolon, a
    // line break, a backslash and a colon.
    const QList<QVariantList> linhasGuardadas = {
        {"2026/03/15", "19:50 ", "Jantar", "Centro ", "Levar vinho, queijo; pão\nE a sobremesa "},
        {"2026/03/16", " ", "Feriado", " ", " "},
        {"2026/03/17", "de manhã ", "Banco", "Agência 12 ", "Pagar \\ conta: já "},
        {"2026/12/31", "23:59 ", "Réveillon", "Praia ", " "},
    };
    for (const QVariantList &valores : linhasGuardadas)
        QVERIFY(Banco::gravar(QStringLiteral("insert into compromisso (Data, hora, Titulo, local, descricao, uid)"
                                             " values (?, ?, ?, ?, ?, ?)"),
                              valores + QVariantList{Banco::novoUid()}, nullptr));
    const QStringList antes = guardados();
    QList<Compromisso> compromissos;
    QString erro;
    QVERIFY2(lerCompromissos(codigos(), compromissos, erro), qPrintable(erro));
    QCOMPARE(compromissos.size(), 4);
    const QByteArray texto = escreverIcalendario(compromissos, SaoPaulo);

    // With the rows gone no UID is known any more, so all four must count as imported and none as
    // updated.
    QVERIFY(Banco::gravar(QStringLiteral("delete from compromisso"), {}, nullptr));
    const ResultadoIcalendario r = importarIcalendario(texto, Hoje, SaoPaulo);
    QCOMPARE(r.erro, QString());
    QCOMPARE(mensagemIcalendario(r), QStringLiteral("4 compromissos importados, 0 atualizados, 0 tarefas, notas e eventos"
                                                    " sem data ignorados."));
    QCOMPARE(guardados(), antes);

    // Imported again, every appointment is found by its UID.
    const ResultadoIcalendario outra = importarIcalendario(texto, Hoje, SaoPaulo);
    QCOMPARE(outra.importados, 0);
    QCOMPARE(outra.atualizados, 4);
    QCOMPARE(guardados().size(), 4);
}

void tst_calendario::uidConhecidoAtualiza()
{
    PlataformaFalsa plataforma;
    ConectarBanco();
    QVERIFY(Banco::gravar(QStringLiteral("insert into compromisso (Data, hora, Titulo, local, descricao, uid)"
                                         " values ('2026/03/01', '10:00 ', 'Antigo', ' ', ' ', 'conhecido')"),
                          {}, nullptr));
    // One event whose UID is stored, one whose UID is new and one task, to give one updated, one
    // imported and one skipped.
    const QByteArray texto = calendario(evento("conhecido", "DTSTART:20260320T150000Z", "LOCATION:Sala 2\n")
                                        + evento("novo", "DTSTART;VALUE=DATE:20260321")
                                        + "BEGIN:VTODO\nUID:t\nDTSTAMP:20260101T000000Z\nEND:VTODO\n");
    const ResultadoIcalendario r = importarIcalendario(texto, Hoje, SaoPaulo);
    QCOMPARE(r.erro, QString());
    QCOMPARE(mensagemIcalendario(r), QStringLiteral("1 compromissos importados, 1 atualizados, 1 tarefas, notas e eventos"
                                                    " sem data ignorados."));
    // The known row is changed in place and so still comes first. 15:00Z has become noon, and the
    // fields the events leave out are stored as a single blank.
    QCOMPARE(guardados(), QStringList({"2026/03/20|12:00|Evento conhecido|Sala 2 | |conhecido",
                                       "2026/03/21| |Evento novo| | |novo"}));

    // A file that is no calendar changes nothing.
    const ResultadoIcalendario invalido = importarIcalendario("BEGIN:VCARD\r\nEND:VCARD\r\n", Hoje, SaoPaulo);
    QVERIFY(!invalido.valido);
    QCOMPARE(guardados().size(), 2);
}

void tst_calendario::uidsDeNovosCompromissos()
{
    PlataformaFalsa plataforma;
    ConectarBanco();
    // An event without a UID gets one of its own, and a row another tool adds gets one from the schema.
    const ResultadoIcalendario r = importarIcalendario(
        calendario("BEGIN:VEVENT\nDTSTAMP:20260101T000000Z\nDTSTART;VALUE=DATE:20260321\nSUMMARY:Sem UID\nEND:VEVENT\n"),
        Hoje, SaoPaulo);
    QCOMPARE(r.importados, 1);
    // Leaves the uid column out, as a tool that knows nothing of it would.
    Ambiente::executar(QStringLiteral("insert into compromisso (Data, Titulo) values ('2026/03/22', 'De outra ferramenta')"));
    const QStringList uids = {Ambiente::ler(QStringLiteral("select uid from compromisso where Titulo = 'Sem UID'")).toString(),
                              Ambiente::ler(QStringLiteral("select uid from compromisso where Titulo <> 'Sem UID'")).toString()};
    // Checks the form as well as the version: text that is no UUID parses to a null one, whose
    // version is not Random.
    for (const QString &uid : uids)
        QCOMPARE(QUuid::fromString(uid).version(), QUuid::Random);
    QVERIFY(uids[0] != uids[1]);
}

// The Q_OBJECT class is defined in this source file, so moc's output has to be included here,
// after the class.
LUMARO_TEST_MAIN(tst_calendario)
#include "tst_calendario.moc"
