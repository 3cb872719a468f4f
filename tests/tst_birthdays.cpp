/*
 * Drives the birthday list window through its own widgets and checks what a user would see, save,
 * print or export. A typical test writes contacts to the agenda table, opens the window, works its
 * month box and buttons, then reads back the list and heading or what the fake platform recorded.
 * The clock comes from that fake platform, so the current month is fixed before the window opens.
 * Rows must be inserted before the window is opened or the filter button is clicked, because those
 * are the moments at which the list is loaded.
 */
#include "ambiente.h"
#include "plataformafalsa.h"

#include "configuracoes.h"
#include "frmaniversariantes.h"
#include "icalendario.h"
#include "janelas.h"
#include "listatabela.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QToolBar>
#include <QToolButton>

namespace {

// One agenda row. Only the name and birth date have to be given; the other fields have defaults.
// Most defaults end in a blank, which lets the tests tell where stored text is shown untouched
// (the list) and where it is trimmed (the printout).
struct Contato
{
    QString nome;
    QString nascimento; // as stored, "yyyy/mm/dd "
    // No trailing blank here, unlike its neighbours: "f " would be shown as "Pessoa Jurídica".
    QString tipo = QStringLiteral("f");
    QString grupo = QStringLiteral("Amigos ");
    QString tel2 = QStringLiteral("(21) 3333-4444 ");
    QString cel = QStringLiteral("(21) 99999-8888 ");
    QString email = QStringLiteral("contato@exemplo.com.br ");
    QString site = QStringLiteral("www.exemplo.com.br ");
};

// The eight bound values must follow the order of the question marks, not that of the struct:
// grupo and tipo come before nascimento. The tel column gets a literal that differs from tel2, so
// a window that filled "Telefone" from the wrong column would fail the cell test.
void inserir(const Contato &c)
{
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro,"
                                      " endereco, tel, tel2, cel, email, site, local, adicionais)"
                                      " VALUES (?, ?, ?, '123 ', ?, 'Brasil ', 'RJ ', 'Rio ', 'Centro ', 'Rua A, 1 ',"
                                      " '20000-000 ', ?, ?, ?, ?, '', ' ')"),
                       {c.nome, c.grupo, c.tipo, c.nascimento, c.tel2, c.cel, c.email, c.site});
}

} // namespace

// Qt Test runs each private slot as a test, except init and cleanup, which surround the tests, and
// the slots ending in _data, which supply rows to the test of the same name.
class tst_birthdays : public QObject
{
    Q_OBJECT

    std::unique_ptr<PlataformaFalsa> plataforma;

    // Looked up again on each call, so it follows the window through closing and reopening. It
    // gives null once the window is gone; the helpers below dereference it and therefore need an
    // open window.
    static frmaniversariantes *janela() { return aberta<frmaniversariantes>(); }
    static ListaTabela *lista() { return janela()->findChild<ListaTabela *>(QStringLiteral("lstcontato")); }
    static QComboBox *meses() { return janela()->findChild<QComboBox *>(QStringLiteral("cbomes1")); }
    static QString topo() { return janela()->findChild<QLabel *>(QStringLiteral("lbltopo"))->text(); }
    // Reads column 1 in display order, so comparing the result checks both which contacts are
    // listed and their sequence.
    static QStringList nomes()
    {
        QStringList saida;
        for (int i = 0; i < lista()->contagem(); ++i)
            saida << lista()->texto(i, 1);
        return saida;
    }
    // Finds the button by the key held in the action's data, so the visible caption can change
    // without touching the tests, then clicks the widget the toolbar made for that action.
    static void clicarBotao(const char *chave)
    {
        auto *barra = janela()->findChild<QToolBar *>(QStringLiteral("tbrbarra"));
        for (QAction *acao : barra->actions()) {
            if (acao->data().toString() == QLatin1String(chave)) {
                QTest::mouseClick(barra->widgetForAction(acao), Qt::LeftButton);
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no toolbar key ") + QLatin1String(chave)));
    }
    // Takes an index from 0 (Janeiro) to 11 (Dezembro). The loops run until the box arrives there,
    // so an index outside that range would never end. From March, index 4 takes two presses of
    // Down and index 0 two of Up.
    static void escolherMes(int indice)
    {
        // As a person picks from the drop-down list: the box moves, nothing else happens yet.
        meses()->setFocus();
        while (meses()->currentIndex() < indice)
            QTest::keyClick(meses(), Qt::Key_Down);
        while (meses()->currentIndex() > indice)
            QTest::keyClick(meses(), Qt::Key_Up);
    }
    // Applies the month chosen in the box: this click is what reloads the list and rewrites the
    // heading.
    static void verificar()
    {
        QTest::mouseClick(janela()->findChild<QPushButton *>(QStringLiteral("cmdfiltrar")), Qt::LeftButton);
    }

private slots:
    // Runs before every test and every data row. With the clock at 15 March 2026, the window is
    // expected to open on index 2, "Março"; a test that needs another month changes the clock
    // before opening.
    void init()
    {
        Ambiente::limpar();
        plataforma = std::make_unique<PlataformaFalsa>();
        plataforma->relogio = QDateTime(QDate(2026, 3, 15), QTime(9, 30));
    }
    void cleanup()
    {
        // Done while the fake platform still exists; the platform is released only afterwards.
        Ambiente::limpar();
        plataforma.reset();
    }

    // Birthdays on 1 and 20 March lie on either side of the clock's 15 March and in different
    // years, yet both are listed: only the month counts. Carlos, in April, is left out.
    void abreNoMesAtual()
    {
        inserir({QStringLiteral("Bruna"), QStringLiteral("1990/03/20 ")});
        inserir({QStringLiteral("Carlos"), QStringLiteral("1985/04/02 ")});
        inserir({QStringLiteral("Ana"), QStringLiteral("2001/03/01 ")});

        frmaniversariantes::abrir();
        QVERIFY(janela()->isVisible());
        QCOMPARE(janela()->windowTitle(), QStringLiteral("Lista de aniversariantes"));
        QCOMPARE(meses()->count(), 12);
        QCOMPARE(meses()->itemText(0), QStringLiteral("Janeiro"));
        QCOMPARE(meses()->itemText(2), QStringLiteral("Março"));
        QCOMPARE(meses()->itemText(11), QStringLiteral("Dezembro"));
        QCOMPARE(meses()->currentText(), QStringLiteral("Março"));
        QCOMPARE(topo(), QStringLiteral("Aniversariantes do mês de Março"));
        // In the order the table holds them: the query does not sort.
        QCOMPARE(nomes(), QStringList({QStringLiteral("Bruna"), QStringLiteral("Ana")}));
    }

    // Fixes the order of the eight columns as well as their text. Other tests rely on these
    // positions: 0 is the birth date, 1 the name and 3 the contact type.
    void colunasECelulas()
    {
        inserir({QStringLiteral("Bruna Simões"), QStringLiteral("1990/03/20 ")});
        frmaniversariantes::abrir();
        QStringList cabecalhos;
        for (int c = 0; c < lista()->colunas(); ++c)
            cabecalhos << lista()->coluna(c).cabecalho;
        QCOMPARE(cabecalhos, QStringList({"Nascimento", "Nome do contato", "Grupo do contato", "Tipo de contato",
                                          "Telefone", "Celular/Nextel", "E-mail", "Site"}));
        QStringList celulas;
        for (int c = 0; c < lista()->colunas(); ++c)
            celulas << lista()->texto(0, c);
        // Stored text as stored, trailing blank included; the date as shown.
        QCOMPARE(celulas, QStringList({"20/03/1990", "Bruna Simões", "Amigos ", "Pessoa Física", "(21) 3333-4444 ",
                                       "(21) 99999-8888 ", "contato@exemplo.com.br ", "www.exemplo.com.br "}));
    }

    // Only a lone "f", in either case, gives "Pessoa Física". Everything else, including an empty
    // value and "f " with a blank, falls to "Pessoa Jurídica", so the value is not trimmed before
    // it is compared.
    void tipoDeContato_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("f") << "f" << "Pessoa Física";
        QTest::newRow("F") << "F" << "Pessoa Física";
        QTest::newRow("j") << "j" << "Pessoa Jurídica";
        QTest::newRow("J") << "J" << "Pessoa Jurídica";
        QTest::newRow("outro") << "x" << "Pessoa Jurídica";
        QTest::newRow("vazio") << "" << "Pessoa Jurídica";
        QTest::newRow("f com espaço") << "f " << "Pessoa Jurídica";
    }
    void tipoDeContato()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, mostrado);
        Contato c{QStringLiteral("Ana"), QStringLiteral("1990/03/20 ")};
        c.tipo = tipo;
        inserir(c);
        frmaniversariantes::abrir();
        QCOMPARE(lista()->texto(0, 3), mostrado);
    }

    // The clock's year, 2026, has no 29 February, so a search that moved the birthday into the
    // current year would lose this contact. All twelve months are tried, and only index 1 may list
    // it.
    void nascidoEm29DeFevereiro()
    {
        inserir({QStringLiteral("Bissexto"), QStringLiteral("2000/02/29 ")});
        frmaniversariantes::abrir();
        for (int mes = 0; mes < 12; ++mes) {
            escolherMes(mes);
            verificar();
            QCOMPARE(topo(), QStringLiteral("Aniversariantes do mês de ") + meses()->itemText(mes));
            QCOMPARE(lista()->contagem(), mes == 1 ? 1 : 0);
        }
        // The loop ends on December with an empty list, so February has to be chosen and applied
        // again before its cell can be read.
        escolherMes(1);
        verificar();
        QCOMPARE(lista()->texto(0, 0), QStringLiteral("29/02/2000"));
    }

    void mesSemAniversariantes()
    {
        inserir({QStringLiteral("Ana"), QStringLiteral("1990/07/20 ")});
        frmaniversariantes::abrir();
        // A month without birthdays still gets its heading, over an empty list.
        QCOMPARE(lista()->contagem(), 0);
        QCOMPARE(topo(), QStringLiteral("Aniversariantes do mês de Março"));
        // Day and year never match as the month: "07" as a day or in a year lists nothing in July's place.
        inserir({QStringLiteral("Bia"), QStringLiteral("2007/01/07 ")});
        escolherMes(6);
        verificar();
        QCOMPARE(nomes(), QStringList({QStringLiteral("Ana")}));
    }

    // Typing must leave the box at index 2. The arrow keys are not blocked, and escolherMes
    // depends on that.
    void teclasNaCaixaNaoMudamNada()
    {
        inserir({QStringLiteral("Ana"), QStringLiteral("1990/03/20 ")});
        inserir({QStringLiteral("Bia"), QStringLiteral("1990/05/20 ")});
        frmaniversariantes::abrir();
        meses()->setFocus();
        // "M" would otherwise jump to "Maio" or "Março"; digits and letters alike are dropped.
        QTest::keyClicks(meses(), QStringLiteral("Maio"));
        QTest::keyClicks(meses(), QStringLiteral("12"));
        QCOMPARE(meses()->currentIndex(), 2);
        QCOMPARE(meses()->currentText(), QStringLiteral("Março"));
        QCOMPARE(nomes(), QStringList({QStringLiteral("Ana")}));
        QCOMPARE(topo(), QStringLiteral("Aniversariantes do mês de Março"));
    }

    // Choosing a month and applying it are separate steps. Until the button is clicked, the list
    // and the heading both keep showing the month last applied, so the two never disagree.
    void mudarOMesSemVerificarNaoMudaNada()
    {
        inserir({QStringLiteral("Ana"), QStringLiteral("1990/03/20 ")});
        inserir({QStringLiteral("Bia"), QStringLiteral("1990/05/20 ")});
        frmaniversariantes::abrir();
        escolherMes(4);
        QCOMPARE(meses()->currentText(), QStringLiteral("Maio"));
        QCOMPARE(nomes(), QStringList({QStringLiteral("Ana")}));
        QCOMPARE(topo(), QStringLiteral("Aniversariantes do mês de Março"));
        verificar();
        QCOMPARE(nomes(), QStringList({QStringLiteral("Bia")}));
        QCOMPARE(topo(), QStringLiteral("Aniversariantes do mês de Maio"));
    }

    // Opening a window that is already open reuses the same object, puts the box back on the
    // clock's month and reads the table again. Caio, inserted in between, shows that the rows are
    // fresh.
    void reabrirVoltaAoMesAtual()
    {
        inserir({QStringLiteral("Ana"), QStringLiteral("1990/03/20 ")});
        inserir({QStringLiteral("Bia"), QStringLiteral("1990/05/20 ")});
        frmaniversariantes::abrir();
        frmaniversariantes *primeira = janela();
        escolherMes(4);
        verificar();
        inserir({QStringLiteral("Caio"), QStringLiteral("1980/03/02 ")});
        frmaniversariantes::abrir();
        QCOMPARE(janela(), primeira);
        QCOMPARE(meses()->currentText(), QStringLiteral("Março"));
        QCOMPARE(nomes(), QStringList({QStringLiteral("Ana"), QStringLiteral("Caio")}));

        // Closed, it opens afresh on the month of the clock.
        clicarBotao("fechar");
        // Closing leaves the window to a deferred delete, which Qt does not carry out by itself
        // here because the test has not returned to an event loop. Without this call janela()
        // would still find the old window. From here on, primeira must not be dereferenced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!janela());
        // Set before opening, since the month is taken from the clock at that point. May is index
        // 4, so Bia is listed this time.
        plataforma->relogio = QDateTime(QDate(2027, 5, 1), QTime(8, 0));
        frmaniversariantes::abrir();
        QCOMPARE(meses()->currentText(), QStringLiteral("Maio"));
        QCOMPARE(nomes(), QStringList({QStringLiteral("Bia")}));
    }

    void bancoQueNaoAbre()
    {
        SOMENTE_NO_ARQUIVO("a database file's own");
        // The settings have to be in place before the window opens and tries the database.
        Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("ok"));
        Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("/mnt/ausente/dados.mdb"));
        frmaniversariantes::abrir();
        // The failure is reported once, and the window still opens with its heading and an empty
        // list.
        QCOMPARE(plataforma->mensagens.size(), 1);
        QCOMPARE(lista()->contagem(), 0);
        QCOMPARE(topo(), QStringLiteral("Aniversariantes do mês de Março"));
    }

    void arquivoEmUso()
    {
        SOMENTE_NO_ARQUIVO("a database file's own");
        inserir({QStringLiteral("Bruna"), QStringLiteral("1990/03/20 ")});
        frmaniversariantes::abrir();
        QCOMPARE(nomes(), QStringList({QStringLiteral("Bruna")}));
        // The connection stays open: another user then holds the file past the wait.
        const qint64 ms = Ambiente::medirComArquivoTravado([] { frmaniversariantes::abrir(); });
        QCOMPARE(plataforma->mensagens.size(), 1);
        // The limit is 1.8 times the lock wait: one full wait fits, two in a row do not.
        // Multiplying first matters in integer arithmetic: a wait of 1000 gives 1800, whereas 9 /
        // 5 on its own would be 1.
        QVERIFY2(ms < Ambiente::EsperaTravado * 9 / 5, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        // Bruna was listed before the lock, so a failed reload clears the old rows instead of
        // leaving them on screen.
        QCOMPARE(lista()->contagem(), 0);
    }

    // The expected bytes use CRLF line ends and one byte per accented letter: ê is EA and ç is E7,
    // as in Latin-1. Saving as UTF-8 would write two bytes for each and fail the comparison.
    void salvarComOsTextosDaLista_data()
    {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QByteArray>("inicio");
        QTest::newRow("txt") << "txt" << "Salvar lista de aniversariantes em txt"
                             << QByteArray("LISTA DE ANIVERSARIANTES\r\n\r\nAniversariantes do m\xEAs de Mar\xE7o\r\n\r\n"
                                           "Nascimento  Nome do contato");
        QTest::newRow("html") << "html" << "Salvar lista de aniversariantes em html"
                              << QByteArray("<html>\r\n<head>\r\n<title>LISTA DE ANIVERSARIANTES</title>\r\n"
                                            "<p><font face='Arial'>\r\n<center><b>LISTA DE ANIVERSARIANTES</b>\r\n<hr>\r\n"
                                            "Aniversariantes do m\xEAs de Mar\xE7o\r\n");
    }
    void salvarComOsTextosDaLista()
    {
        QFETCH(QString, chave);
        QFETCH(QString, titulo);
        QFETCH(QByteArray, inicio);
        inserir({QStringLiteral("Ana"), QStringLiteral("1990/03/20 ")});
        frmaniversariantes::abrir();
        // The folder is deleted when this object goes out of scope, so it must outlive the reading
        // of the file.
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("lista"));
        // Both answers are queued before the click because the button's work runs inside it: the
        // first is the file name for the save dialog, the second declines the "Visualizar"
        // question that follows.
        plataforma->textos.enqueue(arquivo);
        plataforma->respostas.enqueue(QMessageBox::No);
        clicarBotao(chave.toLatin1().constData());
        QCOMPARE(plataforma->dialogos.size(), 1);
        QCOMPARE(plataforma->dialogos[0].titulo, titulo);
        const QByteArray bytes = Ambiente::lerArquivo(arquivo);
        QVERIFY2(bytes.startsWith(inicio), bytes.left(300).constData());
        QVERIFY(bytes.contains("20/03/1990"));
        QCOMPARE(plataforma->mensagens.size(), 1);
        QCOMPARE(plataforma->mensagens[0].titulo, QStringLiteral("Visualizar"));
    }

    void imprimirDuasLinhas()
    {
        inserir({QStringLiteral("Ana"), QStringLiteral("1990/03/20 ")});
        // The blanks around the name and the missing site test the printout's trimming: the name
        // prints as "Bia", and the site keeps its label with nothing after it.
        Contato bia{QStringLiteral("  Bia  "), QStringLiteral("1991/03/05 ")};
        bia.site = QString();
        inserir(bia);
        frmaniversariantes::abrir();
        lista()->selecionar(0);
        clicarBotao("imprimir");
        QVERIFY(plataforma->mensagens.isEmpty());
        QCOMPARE(plataforma->impressoesDiretas, 1);
        const QList<QStringList> paginas = plataforma->linhasImpressas();
        QCOMPARE(paginas.size(), 1);
        const QStringList &l = paginas[0];
        QCOMPARE(l.mid(0, 4), QStringList({"LISTA DE ANIVERSARIANTES", "", "Aniversariantes do mês de Março", ""}));
        QVERIFY(l[4].size() > 20 && l[4] == QString(l[4].size(), u'-'));
        const QStringList bloco1 = {"Nascimento: 20/03/1990",          "Nome do contato: Ana",
                                    "Grupo do contato: Amigos",        "Tipo de contato: Pessoa Física",
                                    "Telefone: (21) 3333-4444",        "Celular/Nextel: (21) 99999-8888",
                                    "E-mail: contato@exemplo.com.br",  "Site: www.exemplo.com.br",
                                    ""};
        QStringList bloco2 = bloco1;
        bloco2[0] = QStringLiteral("Nascimento: 05/03/1991");
        bloco2[1] = QStringLiteral("Nome do contato: Bia");
        bloco2[7] = QStringLiteral("Site: ");
        QCOMPARE(l.mid(5, 9), bloco1);
        QCOMPARE(l.mid(14, 9), bloco2);
        QCOMPARE(l[23], l[4]);
        QVERIFY(l[24].startsWith(QStringLiteral("Gerado ")));
        QCOMPARE(l[26], QStringLiteral("Lumaro"));
        QCOMPARE(l.size(), 30);
        // Printing moves the selection: it began on row 0 and ends on the last row.
        QCOMPARE(lista()->selecionada(), 1);
    }
    // Years from 1900 on are kept, and earlier ones become 1904 with month and day unchanged. The
    // replacement has to be a leap year for 29 February to survive; 1900 is not one.
    void aniversarioComoEvento_data()
    {
        QTest::addColumn<QDate>("nascimento");
        QTest::addColumn<QString>("data");
        QTest::newRow("birth year") << QDate(1990, 3, 20) << QStringLiteral("1990/03/20");
        QTest::newRow("first year kept") << QDate(1900, 1, 1) << QStringLiteral("1900/01/01");
        QTest::newRow("year before 1900") << QDate(1850, 3, 31) << QStringLiteral("1904/03/31");
        QTest::newRow("29 February without a year") << QDate(1604, 2, 29) << QStringLiteral("1904/02/29");
    }
    // Needs no window. The contact's code goes into the uid, the stored name loses its trailing
    // blank in the title, and an empty hora goes with a yearly event that has no time of day.
    void aniversarioComoEvento()
    {
        QFETCH(QDate, nascimento);
        QFETCH(QString, data);
        const Compromisso c = compromissoAniversario(42, QStringLiteral("Bruna "), nascimento);
        QCOMPARE(c.data, data);
        QCOMPARE(c.titulo, QStringLiteral("Aniversário de Bruna"));
        QCOMPARE(c.uid, QStringLiteral("aniversario-42@lumaro"));
        QVERIFY(c.anual);
        QVERIFY(c.hora.isEmpty());
    }

    void exportaAniversariosEmIcalendario()
    {
        inserir({QStringLiteral("Bruna"), QStringLiteral("1990/03/20 ")});
        // A year before 1900, so the exported start date must be 19040305. Carlos, in April, is
        // not listed and must not be exported either.
        inserir({QStringLiteral("Dora"), QStringLiteral("1604/03/05 ")});
        inserir({QStringLiteral("Carlos"), QStringLiteral("1985/04/02 ")});
        frmaniversariantes::abrir();
        QCOMPARE(nomes(), QStringList({"Bruna", "Dora"}));
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("aniversarios.ics"));
        // The name is given without an extension; the file is expected at caminho, with ".ics"
        // added.
        plataforma->textos.enqueue(pasta.filePath(QStringLiteral("aniversarios")));
        auto *barra = janela()->findChild<QToolBar *>(QStringLiteral("tbrbarra"));
        // This action is found by object name, not by the data key clicarBotao uses, and must also
        // belong to the toolbar for its button to be clicked.
        QAction *exportar = janela()->findChild<QAction *>(QStringLiteral("btnexportarical"));
        QVERIFY(exportar && barra->actions().contains(exportar));
        QCOMPARE(exportar->text(), QStringLiteral("Exportar aniversários em iCalendar…"));
        QTest::mouseClick(barra->widgetForAction(exportar), Qt::LeftButton);
        QCOMPARE(plataforma->mensagens.size(), 1);
        QCOMPARE(plataforma->mensagens[0].texto, QStringLiteral("2 aniversários exportados para %1.").arg(caminho));

        QFile arquivo(caminho);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        const QByteArray texto = arquivo.readAll();
        QCOMPARE(texto.count("BEGIN:VEVENT"), 2);
        QCOMPARE(texto.count("RRULE:FREQ=YEARLY\r\n"), 2);
        QVERIFY2(texto.contains("DTSTART;VALUE=DATE:19900320\r\n"), texto.constData());
        QVERIFY2(texto.contains("DTSTART;VALUE=DATE:19040305\r\n"), texto.constData());
        // The list keeps the contact's code as the row key, and the exported UID is built from it.
        const qint64 bruna = lista()->chave(0);
        const qint64 dora = lista()->chave(1);
        QVERIFY2(texto.contains(QStringLiteral("UID:aniversario-%1@lumaro\r\n").arg(bruna).toUtf8()), texto.constData());
        QVERIFY2(texto.contains(QStringLiteral("SUMMARY:Aniversário de Dora\r\n").toUtf8()), texto.constData());

        // Read back, each is a yearly event at its next birthday from today (15 March 2026).
        const CalendarioLido lido = lerIcalendario(texto, QDate(2026, 3, 15), QTimeZone::utc());
        QVERIFY(lido.valido);
        QCOMPARE(lido.compromissos.size(), 2);
        // Builds the event expected after reading back. The yearly rule returns as text in
        // descricao, and fields not set here keep their defaults.
        const auto esperado = [](const QString &data, const QString &nome, qint64 codigo) {
            Compromisso c;
            c.data = data;
            c.titulo = QStringLiteral("Aniversário de ") + nome;
            c.descricao = QStringLiteral("Repetição (iCalendar): RRULE:FREQ=YEARLY");
            c.uid = QStringLiteral("aniversario-%1@lumaro").arg(codigo);
            return c;
        };
        // Bruna's 20 March is still ahead of 15 March 2026, so it stays in 2026. Dora's 5 March
        // has passed and moves to 2027.
        QCOMPARE(lido.compromissos[0], esperado(QStringLiteral("2026/03/20"), QStringLiteral("Bruna"), bruna));
        QCOMPARE(lido.compromissos[1], esperado(QStringLiteral("2027/03/05"), QStringLiteral("Dora"), dora));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc output is included below, after the
// class definition.
LUMARO_TEST_MAIN(tst_birthdays)
#include "tst_birthdays.moc"
