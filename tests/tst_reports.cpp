/*
 * Exercises the ways a contact or appointment list leaves the program: text and HTML tables from
 * c_relatorios, saved files and direct printing through SaidaLista, previewed reports through
 * rlt_ListView, and the two report windows. Before each test, init clears the environment and
 * makes a new temporary folder. Most tests then create a PlataformaFalsa, queue the answers its
 * dialogs will give, run one action and read back the dialogs, messages, pages or file bytes it
 * recorded. Answers must be queued before the action that asks for them. The fake clock stands at
 * 31 December 2026, 10:00, unless a test moves it.
 */
#include "ambiente.h"
#include "plataformafalsa.h"

#include "c_relatorios.h"
#include "configuracoes.h"
#include "frmretagenda.h"
#include "frmretcompromisso.h"
#include "janelas.h"
#include "listatabela.h"
#include "rlt_listview.h"
#include "saidalista.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QSet>
#include <QPrinterInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// Cuts a CR LF text into lines without their endings: "a\r\nb\r\n" splits into "a\r", "b\r" and an
// empty tail, and comes back as "a", "b". The last byte goes without a look at what it is, so
// callers that care about the endings count "\r\n" on the raw bytes. Empty input gives an empty
// list.
QList<QByteArray> linhas(const QByteArray &bytes)
{
    // The LF that ends the last line leaves one empty piece after it, which is not a line and
    // would be counted as one.
    QList<QByteArray> saida = bytes.split('\n');
    if (!saida.isEmpty() && saida.last().isEmpty())
        saida.removeLast();
    for (QByteArray &l : saida)
        l.chop(1); // the CR, checked apart
    return saida;
}

// A list window's parts, as the saves use them.
struct Janela
{
    // The layout makes this widget the parent of the three below, so destroying it deletes them.
    // Being the first member it is destroyed last, after `saida`, which was built on pointers to
    // them.
    QWidget janela;
    ListaTabela *lista = new ListaTabela;
    QLabel *topo = new QLabel(QStringLiteral("Exibindo todos os contatos"));
    QProgressBar *barra = new QProgressBar;
    std::unique_ptr<SaidaLista> saida;

    Janela(const QList<Coluna> &colunas, const QList<QStringList> &linhas)
    {
        auto *layout = new QVBoxLayout(&janela);
        layout->addWidget(topo);
        layout->addWidget(lista);
        layout->addWidget(barra);
        // The tests ask isHidden after a save or a failure to see that the bar was put away again.
        // Nothing here shows the window, so isVisible would be false whatever happened.
        barra->hide();
        lista->definirColunas(colunas);
        // The row store gets the column count up front, so a row may bring fewer cells than there
        // are columns: {"x"} under three columns leaves two cells that read as empty.
        LinhasLista l(int(colunas.size()));
        for (const QStringList &celulas : linhas)
            l.adicionar(celulas);
        // The rows are moved into the list, so `l` must not be used after this.
        lista->definirLinhas(std::move(l));
        saida = std::make_unique<SaidaLista>(&janela, lista, topo, barra);
    }
};

// In order: the title of the text save dialog, the title of the HTML one, then the headings of the
// text file, of the page and of the printed list. The three headings differ by a letter or a word
// so that a test notices when the wrong one is used.
const TextosLista TextosTeste = {QStringLiteral("Salvar lista de contatos em txt"),
                                 QStringLiteral("Salvar lista de contatos em html"), QStringLiteral("AGENDA DE CONTATO"),
                                 QStringLiteral("AGENDA DE CONTATOS"), QStringLiteral("LISTA DE CONTATO")};

// The table of the rows 7 Ana and 12 Bruna under DuasColunas.
const QByteArray TabelaAnaBruna = "<table border='2' align='center'>\r\n"
                                  "\r\n"
                                  "<tr>\r\n"
                                  "<TH nowrap bgcolor='#FFFFCC'>ID</th>\r\n"
                                  "<TH nowrap bgcolor='#FFFFCC'>Nome do contato</th>\r\n"
                                  "</tr>\r\n"
                                  "<tr>\r\n"
                                  "<td nowrap>7&nbsp;</td>\r\n"
                                  "<td nowrap>Ana&nbsp;</td>\r\n"
                                  "</tr>\r\n"
                                  "<tr>\r\n"
                                  "<td nowrap>12&nbsp;</td>\r\n"
                                  "<td nowrap>Bruna&nbsp;</td>\r\n"
                                  "</tr>\r\n"
                                  "</table>\r\n";

// The first number is a width in screen pixels, which reports turn into 15 twips each: 50 becomes
// 750 and 200 becomes 3000. The headings are 2 and 15 characters long, the least width of each
// column in the text table unless a cap cuts it.
const QList<Coluna> DuasColunas = {{QStringLiteral("ID"), 50, 0}, {QStringLiteral("Nome do contato"), 200, 0}};

} // namespace

// Qt Test runs each private slot as a test, apart from init, which it calls before each test and
// data row, and the slots ending in _data, which fill the table for the test they are named after.
// A test that is not declared as a private slot here is not run.
class tst_reports : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> pasta;
    // Only joins the names; nothing is created. Each test has its own folder, so two tests can use
    // the same file name.
    QString caminho(const QString &nome) const { return pasta->filePath(nome); }

    // The exporter's table alone, in a buffer.
    static QByteArray tabelaTxt(const QList<Coluna> &colunas, const QList<QStringList> &celulas, c_relatorios &exp,
                                bool *resultado = nullptr)
    {
        // The window lives just for this call, while the exporter belongs to the caller, who sets
        // its caps and rule letter beforehand and reads the column widths from TamanhoCampos
        // afterwards.
        Janela j(colunas, celulas);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const bool ok = exp.Exportar_listaparaTXT(buffer, *j.lista, true);
        if (resultado)
            *resultado = ok;
        return buffer.data();
    }
    static QByteArray tabelaHtml(const QList<Coluna> &colunas, const QList<QStringList> &celulas,
                                 bool *resultado = nullptr)
    {
        // Nothing is set on the exporter or read from it by the callers of this helper, so a new
        // one is made each time, unlike in tabelaTxt.
        Janela j(colunas, celulas);
        c_relatorios exp;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const bool ok = exp.Exportar_listaparaHTML(*j.lista, buffer);
        if (resultado)
            *resultado = ok;
        return buffer.data();
    }

private slots:
    void init()
    {
        // Clears what the previous test left, so that each one starts from the same state whatever
        // ran before it. The report tests count on an empty database here.
        Ambiente::limpar();
        // Replacing the pointer destroys the previous QTemporaryDir, which removes that folder
        // with its contents. cancelarNaoEscreve depends on finding the new one empty.
        pasta = std::make_unique<QTemporaryDir>();
    }

    void exemploDeTresChaves();
    void celulaMaiorQueOCabecalho();
    void limitesDasColunas();
    void letraDoSeparador();
    void subitensVazios();
    void quebrasDentroDaCelula_data();
    void quebrasDentroDaCelula();
    void tabelaHtml();
    void listaVaziaNaoEscreveTabela();
    void bytesEmWindows1252_data();
    void bytesEmWindows1252();
    void progresso();
    void progressoSoComBarra();

    void salvarTxt();
    void salvarHtml();
    void htmlEscapaOQueMostra();
    void linkSoParaEnderecoWeb_data();
    void linkSoParaEnderecoWeb();
    void listaVaziaTemCabecalhoERodape();
    void cancelarNaoEscreve();
    void respostaNaoNaoAbre();
    void alvoQueNaoSePodeGravar_data();
    void alvoQueNaoSePodeGravar();
    void arquivoAntigoIntacto_data();
    void arquivoAntigoIntacto();
    void falhaAoConcluir();

    void colunasDoRelatorio_data();
    void colunasDoRelatorio();
    void paginaDoRelatorio();
    void rodapeEmCadaPagina();
    void linhaCresceComOTexto();
    void linhaMaiorQueAPagina();
    void colunasNaLarguraDaTela();
    void relatorioDeListaVazia();
    void relatorioEmAndamento();
    void paginaEstreita();
    void semImpressora();
    void relatorioEmPdf();
    void mensagensDoRelatorio_data();
    void mensagensDoRelatorio();

    // Direct printing and the report windows.
    void impressaoDiretaDeListaVazia();
    void impressaoDiretaAparaEDeixaAUltimaSelecionada();
    void reguaCabeNaLargura();
    void impressaoDiretaPulaPagina();
    void impressaoDiretaSemImpressora();
    void impressoraQueFalhaNoMeio();
    void sistemaSemImpressoraPadrao();
    void impressaoDiretaEmPdf();
    void relatorios_data();
    void relatorios();
    void tipoNoRelatorioGeral();
    void doMesDeOutroAno();
    void doDiaDepoisGeral();
    void celulaIlegivelFicaVazia();
    void bancoQueNaoAbreMantemResumo();
    void relatorioComArquivoEmUso_data();
    void relatorioComArquivoEmUso();
    void barraDosRelatorios();
    void salvarRelatorioDeContatos();
    void imprimirRelatorioDeCompromissos();
};

void tst_reports::exemploDeTresChaves()
{
    c_relatorios exp;
    // A column is as wide as its longest entry, heading included. The first takes 3 from "105"
    // over the 2 of "ID"; the second takes the 15 of its heading over the 11 of "Carlos Melo".
    // Each cell is then filled to that width plus two blanks, 5 + 17 = 22 characters a line.
    const QByteArray tabela = tabelaTxt(DuasColunas, {{"7", "Ana"}, {"12", "Bruna"}, {"105", "Carlos Melo"}}, exp);
    QCOMPARE(exp.TamanhoCampos(), (std::vector<qint16>{3, 15}));
    const QList<QByteArray> l = linhas(tabela);
    // The heading, the rule of asterisks and three rows.
    QCOMPARE(l.size(), 5);
    QCOMPARE(l[0], QByteArray("ID" + QByteArray(3, ' ') + "Nome do contato" + QByteArray(2, ' ')));
    QCOMPARE(l[1], QByteArray(3, '*') + "  " + QByteArray(15, '*') + "  ");
    QCOMPARE(l[2], QByteArray("7" + QByteArray(4, ' ') + "Ana" + QByteArray(14, ' ')));
    QCOMPARE(l[3], QByteArray("12   Bruna            "));
    QCOMPARE(l[4], QByteArray("105  Carlos Melo      "));
    QVERIFY(!tabela.contains("\n\n"));
    // The helper cut the last byte of each line unseen. Five LFs and five CR LF pairs together
    // show that each LF had its CR.
    QCOMPARE(tabela.count("\r\n"), 5);
    QCOMPARE(tabela.count('\n'), 5);
}

void tst_reports::celulaMaiorQueOCabecalho()
{
    c_relatorios exp;
    // 35 characters, more than the 15 of the heading, so this cell decides the width of its
    // column.
    const QString longo = QStringLiteral("Maria Aparecida dos Santos Oliveira");
    const QList<QByteArray> l =
        linhas(tabelaTxt(DuasColunas, {{"1", "Ana"}, {"2", longo}, {"3", ""}}, exp));
    QCOMPARE(exp.TamanhoCampos()[1], qint16(longo.size()));
    // The heading is filled up to the long cell: 35 - 15 + 2 = 22 blanks. "Ana" gets 35 - 3 + 2 =
    // 34 in the same way.
    QCOMPARE(l[0], "ID  Nome do contato" + QByteArray(longo.size() - 15 + 2, ' '));
    QCOMPARE(l[2], "1   Ana" + QByteArray(longo.size() - 3 + 2, ' '));
    QCOMPARE(l[3], "2   " + longo.toLatin1() + "  ");
    // An empty sub-item is the column's width in blanks, plus two.
    QCOMPARE(l[4], "3   " + QByteArray(longo.size() + 2, ' '));
    // Headings, rule and rows share one length: 2 + 2 for the first column and 35 + 2 for the
    // second, 41 in all.
    for (const QByteArray &linha : l)
        QCOMPARE(linha.size(), l[0].size());
}

void tst_reports::limitesDasColunas()
{
    // Column 1 reaches its cap of 35; the other columns reach Max_LetraForFields.
    c_relatorios exp;
    // The cap has to be set before the export, which works out the widths. At 6 it beats the
    // heading's 15 and the 8 of "Bernardo", which comes out as "Bernar".
    exp.Max_LetraForFields(6);
    // Five characters past the cap of the first column, so that the cut shows: 35 of the 40 are
    // written.
    const QString chave(40, u'k');
    const QList<QByteArray> l = linhas(tabelaTxt(DuasColunas, {{chave, "Bernardo"}, {"1", "Ana"}}, exp));
    QCOMPARE(exp.TamanhoCampos(), (std::vector<qint16>{35, 6}));
    QCOMPARE(l[1], QByteArray(35, '*') + "  " + QByteArray(6, '*') + "  ");
    QCOMPARE(l[2], QByteArray(35, 'k') + "  Bernar  ");
    QCOMPARE(l[3], "1" + QByteArray(34 + 2, ' ') + "Ana     ");
}

void tst_reports::letraDoSeparador()
{
    c_relatorios exp;
    // Only the first character of the text is used, so "=-" draws the rule with "=" and the "-" is
    // dropped.
    exp.mLetraTXT(QStringLiteral("=-"));
    QCOMPARE(linhas(tabelaTxt(DuasColunas, {{"7", "Ana"}}, exp))[1], QByteArray("==  ===============  "));
    // An empty text leaves the letter as it was: the second rule is still drawn with "=" and does
    // not go back to the asterisk.
    exp.mLetraTXT(QString());
    QCOMPARE(linhas(tabelaTxt(DuasColunas, {{"7", "Ana"}}, exp))[1], QByteArray("==  ===============  "));
}

void tst_reports::subitensVazios()
{
    const QList<Coluna> tres = {{"A", 10, 0}, {"B", 10, 0}, {"C", 10, 0}};
    c_relatorios exp;
    // Only the item text is set: the sub-items read as empty.
    const QList<QByteArray> l = linhas(tabelaTxt(tres, {{"x"}}, exp));
    // Each column is one character wide, as its heading, so a cell takes three: "x" and two
    // blanks, then three blanks for each sub-item that was not given.
    QCOMPARE(l[2], QByteArray("x  " "   " "   "));
    const QByteArray html = tabelaHtml(tres, {{"", "", "z"}});
    // An empty cell still holds a non-breaking space. The cell with "z" has one too, but after the
    // letter, so it is not counted here.
    QCOMPARE(html.count("<td nowrap>&nbsp;</td>"), 2);
    QVERIFY(html.contains("<td nowrap>z&nbsp;</td>"));
}

void tst_reports::quebrasDentroDaCelula_data()
{
    QTest::addColumn<QString>("celula");
    QTest::addColumn<QByteArray>("txt");  // the cell in the text table
    QTest::addColumn<QByteArray>("html"); // the cell's line in the page
    // In the text table a break becomes one blank, and in the page one <br>. CR LF counts as a
    // single break, so the three kinds give the same result.
    QTest::newRow("CR LF") << QStringLiteral("Rua A\r\nSala 2") << QByteArray("Rua A Sala 2")
                           << QByteArray("<td nowrap>Rua A<br>Sala 2&nbsp;</td>");
    QTest::newRow("LF") << QStringLiteral("Rua A\nSala 2") << QByteArray("Rua A Sala 2")
                        << QByteArray("<td nowrap>Rua A<br>Sala 2&nbsp;</td>");
    QTest::newRow("CR") << QStringLiteral("Rua A\rSala 2") << QByteArray("Rua A Sala 2")
                        << QByteArray("<td nowrap>Rua A<br>Sala 2&nbsp;</td>");
    // The breaks are LF, LF, CR LF and CR: four blanks in the text and four <br> in the page, two
    // of them side by side. The "<B>" of the cell is escaped while the <br> put in for a break is
    // not, so the two must not go through the same escaping.
    QTest::newRow("várias e nas pontas") << QStringLiteral("\nA\n\r\n<B>\r") << QByteArray(" A  <B> ")
                                         << QByteArray("<td nowrap><br>A<br><br>&lt;B&gt;<br>&nbsp;</td>");
}

void tst_reports::quebrasDentroDaCelula()
{
    QFETCH(QString, celula);
    QFETCH(QByteArray, txt);
    QFETCH(QByteArray, html);
    const QList<Coluna> colunas = {{"ID", 50, 0}, {QStringLiteral("Endereço"), 200, 0}, {"Fim", 50, 0}};
    c_relatorios exp;
    // The second row has no break in it. It gives the broken one something to be lined up with.
    const QByteArray tabela = tabelaTxt(colunas, {{"1", celula, "x"}, {"2", "curto", "y"}}, exp);
    // Every row stays one line of the table, as wide as the others, ending in CR LF.
    QCOMPARE(tabela.count('\r'), 4);
    // Heading, rule and two rows make four endings. A break that leaked out of the cell would
    // raise the count of CR or LF above that.
    QCOMPARE(tabela.count("\r\n"), 4);
    QCOMPARE(tabela.count('\n'), 4);
    const QList<QByteArray> l = linhas(tabela);
    // The width is counted after the breaks have become blanks: "Rua A Sala 2" gives 12, over the
    // 8 of the heading "Endereço". The last data row is itself 8 long.
    QCOMPARE(exp.TamanhoCampos()[1], qint16(qMax(txt.size(), qsizetype(8))));
    QVERIFY2(l[2].startsWith("1   " + txt + ' '), l[2].constData());
    // The two blanks that close the middle column, then "x" filled to the 3 of "Fim" plus two. It
    // fails when a break shifts what comes after the cell.
    QVERIFY(l[2].endsWith("  x    "));
    for (const QByteArray &linha : l)
        QCOMPARE(linha.size(), l[0].size());

    const QByteArray pagina = tabelaHtml(colunas, {{"1", celula, "x"}});
    // When the CRs and the LFs each match the CR LF pairs, no lone one is left over from the cell.
    QCOMPARE(pagina.count('\r'), pagina.count("\r\n"));
    QCOMPARE(pagina.count('\n'), pagina.count("\r\n"));
    QVERIFY2(pagina.contains("\r\n" + html + "\r\n"), pagina.constData());
}

void tst_reports::tabelaHtml()
{
    bool ok = false;
    // The call finds the static helper and not this slot of the same name, because of its
    // arguments. The table is compared byte for byte, the mixed case of its heading tags included.
    const QByteArray html = tabelaHtml(DuasColunas, {{"7", "Ana"}, {"12", "Bruna"}}, &ok);
    QVERIFY(ok);
    QCOMPARE(html, TabelaAnaBruna);
}

void tst_reports::listaVaziaNaoEscreveTabela()
{
    // Starts with the opposite of the expected result, so that false can only come from the
    // exporter. The same is done again before the HTML half.
    bool ok = true;
    c_relatorios exp;
    QVERIFY(tabelaTxt(DuasColunas, {}, exp, &ok).isEmpty());
    QVERIFY(!ok);
    ok = true;
    QVERIFY(tabelaHtml(DuasColunas, {}, &ok).isEmpty());
    QVERIFY(!ok);
}

void tst_reports::bytesEmWindows1252_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QByteArray>("txt");
    QTest::addColumn<QByteArray>("html");
    QTest::newRow("ç") << QStringLiteral("Conceição") << QByteArray("Concei\xE7\xE3o") << QByteArray("Concei\xE7\xE3o");
    QTest::newRow("€") << QStringLiteral("€ 10") << QByteArray("\x80 10") << QByteArray("\x80 10");
    // The emoji is one character outside the code page but two UTF-16 units. It must give a single
    // "?" in the text, and in the page a single reference with the whole code point, 128512, not
    // one for each half.
    QTest::newRow("emoji") << QStringLiteral("Ana 😀") << QByteArray("Ana ?") << QByteArray("Ana &#128512;");
    // Ω is not in Windows-1252 either. The text file can only show "?", while the page keeps the
    // letter as &#937;.
    QTest::newRow("fora do código") << QStringLiteral("Ωmega") << QByteArray("?mega") << QByteArray("&#937;mega");
}

void tst_reports::bytesEmWindows1252()
{
    QFETCH(QString, nome);
    QFETCH(QByteArray, txt);
    QFETCH(QByteArray, html);
    c_relatorios exp;
    // The second row is 16 letters long, one more than the heading, and so fixes the width at 16
    // whatever the name under test becomes.
    const QList<QByteArray> l = linhas(tabelaTxt(DuasColunas, {{"1", nome}, {"2", QString(16, u'b')}}, exp));
    // What is written is counted, so the padding holds.
    QCOMPARE(l[2], "1   " + txt + QByteArray(16 - txt.size() + 2, ' '));
    QCOMPARE(l[2].size(), l[3].size());
    // 0x1A is the control character that some converters put in place of a letter the code page
    // lacks. The files must have "?" or a numeric reference there.
    QVERIFY(!l[2].contains('\x1A'));
    const QByteArray pagina = tabelaHtml(DuasColunas, {{"1", nome}});
    QVERIFY(pagina.contains("<td nowrap>" + html + "&nbsp;</td>\r\n"));
    QVERIFY(!pagina.contains('\x1A'));
}

void tst_reports::progresso()
{
    Janela j(DuasColunas, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
    QSignalSpy valores(j.barra, &QProgressBar::valueChanged);
    c_relatorios exp;
    // The bar has to be handed over before the export, which moves it row by row.
    exp.Progresbar(j.barra);
    QVERIFY(exp.TemProgresbar());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    exp.Exportar_listaparaTXT(buffer, *j.lista, true);
    const int e = c_relatorios::EscalaProgresso;
    QList<int> vistos;
    for (const auto &v : valores)
        vistos << v.at(0).toInt();
    // After row i of n the bar stands at 100 * i / n percent, times the scale, so three rows give
    // a third, two thirds and the whole. The last value takes the bar back almost to its start, to
    // a thousandth of one percent. Since valueChanged fires only on a change, the list also shows
    // that nothing else moved it.
    QCOMPARE(vistos, QList<int>({100 * e / 3, 200 * e / 3, 100 * e, e / 1000}));
    QCOMPARE(j.barra->maximum(), 100 * e);
}

void tst_reports::progressoSoComBarra()
{
    Janela j(DuasColunas, {{"1", "a"}});
    QLabel outro;
    c_relatorios exp;
    exp.Progresbar(j.barra);
    // Handing over a widget that is not a progress bar also lets go of the earlier bar, so the
    // export below succeeds without moving either.
    exp.Progresbar(&outro);
    QVERIFY(!exp.TemProgresbar());
    QSignalSpy valores(j.barra, &QProgressBar::valueChanged);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(exp.Exportar_listaparaHTML(*j.lista, buffer));
    QVERIFY(valores.isEmpty());
}

void tst_reports::salvarTxt()
{
    // Takes the place of the dialogs, the message boxes, the clock and the opening of files. What
    // the program asks for is taken from the queues, and what it showed is kept in lists for the
    // checks.
    PlataformaFalsa plataforma;
    plataforma.respostas.enqueue(QMessageBox::Yes);
    Janela j(DuasColunas, {{"7", "Ana"}, {"12", "Bruna"}});
    const QString arquivo = caminho(QStringLiteral("lista.txt"));
    plataforma.textos.enqueue(arquivo);
    // Runs the whole save: asks for the name, writes the file, then asks whether to open it. The
    // answers to both questions were queued above.
    j.saida->TXT(TextosTeste);

    QCOMPARE(plataforma.dialogos.size(), 1);
    QCOMPARE(plataforma.dialogos[0].tipo, QStringLiteral("salvar"));
    QCOMPARE(plataforma.dialogos[0].titulo, QStringLiteral("Salvar lista de contatos em txt"));
    QCOMPARE(plataforma.dialogos[0].texto, QStringLiteral("Arquivos de Texto(*.txt)|*.txt"));
    // The stored filter is a description and a pattern with a bar between them. Qt reads the
    // pattern from the parentheses, so only the part before the bar is passed on.
    QCOMPARE(filtroQt(plataforma.dialogos[0].texto), QStringLiteral("Arquivos de Texto(*.txt)"));
    QCOMPARE(Ambiente::lerArquivo(arquivo), QByteArray("AGENDA DE CONTATO\r\n"
                                      "\r\n"
                                      "Exibindo todos os contatos\r\n"
                                      "\r\n"
                                      "ID  Nome do contato  \r\n"
                                      "**  ***************  \r\n"
                                      "7   Ana              \r\n"
                                      "12  Bruna            \r\n"
                                      "\r\n"
                                      "Gerado quinta-feira, 31 de dezembro de 2026 \xE0s 10:00:00\r\n"
                                      "\r\n"
                                      "Lumaro\r\n"
                                      "\r\n")
                              + TextoCopyright.toLatin1() + "\r\n" + Configuracoes::SitePadrao.toLatin1() + "\r\n");
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("Os dados foram salvos com sucesso para arquivo, deseja abrir o arquivo agora?"));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Visualizar"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Question);
    QCOMPARE(plataforma.mensagens[0].botoes, QMessageBox::Yes | QMessageBox::No);
    // Answering Yes opens the file that was just written, as a local file address.
    QCOMPARE(plataforma.enderecos, QList<QUrl>({QUrl::fromLocalFile(arquivo)}));
    QVERIFY(j.barra->isHidden());

    // The next save starts with an empty name.
    j.saida->TXT(TextosTeste);
    QCOMPARE(plataforma.dialogos.size(), 2);
    QCOMPARE(plataforma.dialogos[1].proposto, QString());
}

void tst_reports::salvarHtml()
{
    PlataformaFalsa plataforma;
    plataforma.respostas.enqueue(QMessageBox::No);
    // Stored with a final slash, which the link at the foot of the page leaves out, both in its
    // address and in its text.
    Configuracoes::gravar(Configuracoes::EnderecoSite, QStringLiteral("https://www.exemplo.com.br/"));
    Janela j(DuasColunas, {{"7", "Ana"}, {"12", "Bruna"}});
    const QString arquivo = caminho(QStringLiteral("lista.html"));
    plataforma.textos.enqueue(arquivo);
    j.saida->HTML(TextosTeste);

    QCOMPARE(plataforma.dialogos[0].titulo, QStringLiteral("Salvar lista de contatos em html"));
    QCOMPARE(plataforma.dialogos[0].texto, QStringLiteral("Arquivos HTML(*.html)|*.html"));
    // The page is a head, the same table that the exporter writes alone, and a foot. An empty list
    // has the first and the last without the table.
    QCOMPARE(Ambiente::lerArquivo(arquivo), QByteArray("<html>\r\n"
                                      "<head>\r\n"
                                      "<title>AGENDA DE CONTATOS</title>\r\n"
                                      "<p><font face='Arial'>\r\n"
                                      "<center><b>AGENDA DE CONTATOS</b>\r\n"
                                      "<hr>\r\n"
                                      "Exibindo todos os contatos\r\n"
                                      "<br>\r\n"
                                      "</center></font></p>\r\n")
                              + TabelaAnaBruna
                              + QByteArray("<p><font face='Arial'><center>\r\n"
                                      "Gerado quinta-feira, 31 de dezembro de 2026 \xE0s 10:00:00<br>\r\n"
                                      "<br>\r\n"
                                      "<b>Lumaro</b><br>\r\n"
                                      "<br>\r\n")
                              + TextoCopyright.toLatin1()
                              + "<br>\r\n"
                                "<p><a href='https://www.exemplo.com.br'>https://www.exemplo.com.br</a></p><br>\r\n"
                                "</center></font></p>\r\n");
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY(plataforma.enderecos.isEmpty());
}

void tst_reports::htmlEscapaOQueMostra()
{
    PlataformaFalsa plataforma;
    // The first heading already looks like an entity. Its "&" has to be escaped too, giving
    // &amp;amp;, or the page would show "&" where the list shows "&amp;". The cells bring tags,
    // both kinds of quote and accented letters.
    Janela j({{"<b>&amp;</b>", 50, 0}, {"Nome", 100, 0}}, {{"1", "<script>alert(1)</script>"}, {"2", "D'Ávila \"Zé\""}});
    // The label goes into the page as well and comes from outside the table, so its escaping is
    // checked separately.
    j.topo->setText(QStringLiteral("Filtrando dados por Nome do contato - <i>"));
    const QString arquivo = caminho(QStringLiteral("escapado.html"));
    plataforma.textos.enqueue(arquivo);
    j.saida->HTML(TextosTeste);
    const QByteArray html = Ambiente::lerArquivo(arquivo);
    QVERIFY(!html.contains("<script>"));
    QVERIFY(html.contains("<td nowrap>&lt;script&gt;alert(1)&lt;/script&gt;&nbsp;</td>"));
    QVERIFY(html.contains("<td nowrap>D&#39;\xC1vila &quot;Z\xE9&quot;&nbsp;</td>"));
    QVERIFY(html.contains("<TH nowrap bgcolor='#FFFFCC'>&lt;b&gt;&amp;amp;&lt;/b&gt;</th>"));
    QVERIFY(html.contains("\r\nFiltrando dados por Nome do contato - &lt;i&gt;\r\n"));
}

void tst_reports::linkSoParaEnderecoWeb_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QByteArray>("linha");
    QTest::newRow("http") << QStringLiteral("http://a.com") << QByteArray("<p><a href='http://a.com'>http://a.com</a></p><br>");
    // An address with this scheme is written as plain text, with its quotes escaped but no link
    // around it.
    QTest::newRow("javascript") << QStringLiteral("javascript:alert('x')")
                                << QByteArray("<p>javascript:alert(&#39;x&#39;)</p><br>");
    // The link's address stands between apostrophes, so one inside it would end the attribute
    // early. It is written as &#39; in both places.
    QTest::newRow("aspas") << QStringLiteral("https://a.com/'onmouseover='x")
                           << QByteArray("<p><a href='https://a.com/&#39;onmouseover=&#39;x'>"
                                         "https://a.com/&#39;onmouseover=&#39;x</a></p><br>");
}

void tst_reports::linkSoParaEnderecoWeb()
{
    QFETCH(QString, site);
    QFETCH(QByteArray, linha);
    PlataformaFalsa plataforma;
    Configuracoes::gravar(Configuracoes::EnderecoSite, site);
    Janela j(DuasColunas, {{"7", "Ana"}});
    const QString arquivo = caminho(QStringLiteral("site.html"));
    plataforma.textos.enqueue(arquivo);
    j.saida->HTML(TextosTeste);
    QVERIFY(Ambiente::lerArquivo(arquivo).contains("\r\n" + linha + "\r\n"));
}

void tst_reports::listaVaziaTemCabecalhoERodape()
{
    PlataformaFalsa plataforma;
    Janela j(DuasColunas, {});
    plataforma.textos.enqueue(caminho(QStringLiteral("vazia.txt")));
    j.saida->TXT(TextosTeste);
    const QList<QByteArray> l = linhas(Ambiente::lerArquivo(caminho(QStringLiteral("vazia.txt"))));
    // With no table, the blank line after the label and the one before the date stand together.
    // The 15 lines of the file in salvarTxt lose heading, rule and two rows here, which leaves the
    // 11 checked below.
    QCOMPARE(l.mid(0, 6), QList<QByteArray>({"AGENDA DE CONTATO", "", "Exibindo todos os contatos", "", "",
                                             "Gerado quinta-feira, 31 de dezembro de 2026 \xE0s 10:00:00"}));
    QCOMPARE(l.size(), 11);

    plataforma.textos.enqueue(caminho(QStringLiteral("vazia.html")));
    j.saida->HTML(TextosTeste);
    const QByteArray html = Ambiente::lerArquivo(caminho(QStringLiteral("vazia.html")));
    // The end of the page's head is followed directly by the start of its foot.
    QVERIFY(html.contains("</center></font></p>\r\n<p><font face='Arial'><center>\r\n"));
    QVERIFY(!html.contains("<table"));
    // An empty list is saved like another: both files were written and the question about opening
    // came each time.
    QCOMPARE(plataforma.mensagens.size(), 2);
    QCOMPARE(plataforma.mensagens[1].titulo, QStringLiteral("Visualizar"));
}

void tst_reports::cancelarNaoEscreve()
{
    PlataformaFalsa plataforma;
    Janela j(DuasColunas, {{"7", "Ana"}});
    // No name was queued, so both dialogs come back empty, which is how a cancelled save looks.
    j.saida->TXT(TextosTeste);
    j.saida->HTML(TextosTeste);
    QCOMPARE(plataforma.dialogos.size(), 2);
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(QDir(pasta->path()).isEmpty());
    QVERIFY(j.barra->isHidden());
}

void tst_reports::respostaNaoNaoAbre()
{
    PlataformaFalsa plataforma;
    plataforma.respostas.enqueue(QMessageBox::No);
    Janela j(DuasColunas, {{"7", "Ana"}});
    plataforma.textos.enqueue(caminho(QStringLiteral("nao.txt")));
    j.saida->TXT(TextosTeste);
    QVERIFY(QFile::exists(caminho(QStringLiteral("nao.txt"))));
    QVERIFY(plataforma.enderecos.isEmpty());
}

void tst_reports::alvoQueNaoSePodeGravar_data()
{
    QTest::addColumn<QString>("alvo");
    // The first target is the name of a folder that exists; the second lies in a folder that does
    // not.
    QTest::newRow("pasta") << QStringLiteral("uma-pasta");
    QTest::newRow("pasta que não existe") << QStringLiteral("nao-existe/lista.txt");
}

void tst_reports::alvoQueNaoSePodeGravar()
{
    QFETCH(QString, alvo);
    PlataformaFalsa plataforma;
    // Made for both rows. The folder of the second target is left out on purpose, so that opening
    // the file is what fails.
    QVERIFY(QDir(pasta->path()).mkpath(QStringLiteral("uma-pasta")));
    Janela j(DuasColunas, {{"7", "Ana"}});
    plataforma.textos.enqueue(caminho(alvo));
    j.saida->TXT(TextosTeste);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY2(plataforma.mensagens[0].texto.startsWith(QStringLiteral("Não foi possível salvar o arquivo. ")),
             qPrintable(plataforma.mensagens[0].texto));
    // Something must follow the fixed sentence: the reason, whose wording depends on the system
    // and is not compared.
    QVERIFY(plataforma.mensagens[0].texto.size() > QStringLiteral("Não foi possível salvar o arquivo. ").size());
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
    QVERIFY(plataforma.enderecos.isEmpty());
    QVERIFY(j.barra->isHidden());
    // A save aimed at a folder must leave the folder in place.
    QVERIFY(QFileInfo(caminho(QStringLiteral("uma-pasta"))).isDir());
}

namespace {

// Files of this process may grow to `bytes` only, and a write past it fails instead of killing the
// process: a full disk that root meets too.
class LimiteDeArquivo
{
public:
    explicit LimiteDeArquivo(rlim_t bytes)
    {
        // The old limits are kept whole, as the starting point for the new ones and for putting
        // them back.
        getrlimit(RLIMIT_FSIZE, &m_antes);
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the write return an error. That has to be in place before the limit goes down.
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limite = m_antes;
        // Only the soft limit changes. The hard one stays, so the destructor can raise the soft
        // one again without special rights.
        limite.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limite);
    }
    // Undoes the steps in reverse, limit first, so that the low limit and the signal's default
    // action are never in force together.
    ~LimiteDeArquivo()
    {
        setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }
    // A copy would put the limit and the signal back a second time, perhaps in the middle of
    // another limit's life.
    Q_DISABLE_COPY(LimiteDeArquivo)

private:
    rlimit m_antes{};
    void (*m_sinal)(int) = nullptr;
};

} // namespace

void tst_reports::arquivoAntigoIntacto_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<int>("linhas");
    // A few rows stay in the file's buffer and fail at its last flush; many go out in one short write.
    QTest::newRow("txt, falha ao descarregar") << false << 40;
    // 3000 rows come to some 87,000 bytes of text table, 29 bytes a line, far more than a file
    // buffer holds, so writing fails while rows are still being produced.
    QTest::newRow("txt, escrita curta") << false << 3000;
    QTest::newRow("html, falha ao descarregar") << true << 10;
    QTest::newRow("html, escrita curta") << true << 3000;
}

void tst_reports::arquivoAntigoIntacto()
{
    QFETCH(bool, html);
    // From here on the name means the number of rows and hides the function linhas for the rest of
    // this test.
    QFETCH(int, linhas);
    PlataformaFalsa plataforma;
    const QString arquivo = caminho(QStringLiteral("lista.txt"));
    // The old file is written and closed before the limit is set, so that its five bytes are on
    // the disk when the save tries to replace it.
    QFile antigo(arquivo);
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    QCOMPARE(antigo.write("velho"), 5);
    antigo.close();
    QList<QStringList> celulas;
    for (int i = 0; i < linhas; ++i)
        celulas << QStringList{QString::number(i), QStringLiteral("Contato número %1").arg(i)};
    Janela j(DuasColunas, celulas);
    plataforma.textos.enqueue(arquivo);
    {
        // Even the smallest case has to pass this size. Forty text rows with heading and rule are
        // 42 lines of 25 bytes, 1050 in all, before the rest of the file. The block ends the limit
        // right after the save, so that the later one has room.
        LimiteDeArquivo limite(1024);
        if (html)
            j.saida->HTML(TextosTeste);
        else
            j.saida->TXT(TextosTeste);
    }
    QCOMPARE(plataforma.mensagens.size(), 1);
    const QString texto = plataforma.mensagens[0].texto;
    const QString inicio = QStringLiteral("Não foi possível salvar o arquivo. ");
    QVERIFY2(texto.startsWith(inicio) && texto.size() > inicio.size(), qPrintable(texto));
    // Qt's "Unknown error" would mean that the system's reason was lost on its way to the message.
    QVERIFY2(!texto.contains(QStringLiteral("Unknown error")), qPrintable(texto));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
    QVERIFY(plataforma.enderecos.isEmpty());
    QVERIFY(j.barra->isHidden());
    // The new content goes to a temporary file that takes the old one's place only at the end, so
    // a save that fails leaves the five old bytes alone.
    QCOMPARE(Ambiente::lerArquivo(arquivo), QByteArray("velho"));
    // No half-written temporary file is left beside it.
    QCOMPARE(QDir(pasta->path()).entryList(QDir::Files), QStringList{QStringLiteral("lista.txt")});

    // The same save with room to spare replaces the old file.
    plataforma.textos.enqueue(arquivo);
    plataforma.respostas.enqueue(QMessageBox::No);
    if (html)
        j.saida->HTML(TextosTeste);
    else
        j.saida->TXT(TextosTeste);
    QCOMPARE(plataforma.mensagens.size(), 2);
    QCOMPARE(plataforma.mensagens[1].titulo, QStringLiteral("Visualizar"));
    // Past the size that stopped the first attempt, so the second one was written with the limit
    // lifted.
    QVERIFY(Ambiente::lerArquivo(arquivo).size() > 1024);
}

void tst_reports::falhaAoConcluir()
{
    // The folder goes away while the file is written: the commit fails and says why, and an old file
    // elsewhere (the one being replaced is gone with its folder) is never half-written.
    const QString sumida = caminho(QStringLiteral("sumida"));
    QVERIFY(QDir().mkpath(sumida));
    // gravarArquivo opens the file, lets the function write and then commits. It returns the
    // reason of a failure, or an empty text when the file is in place. Removing the folder from
    // inside the function leaves the commit without a place to put the file.
    const QString erro = gravarArquivo(sumida + QStringLiteral("/lista.txt"), [&](QIODevice &arquivo) {
        arquivo.write("parte");
        QDir(sumida).removeRecursively();
    });
    QVERIFY(!erro.isEmpty());
    QVERIFY(!QFile::exists(sumida));

    const QString inteiro = caminho(QStringLiteral("inteiro.txt"));
    // The counterpart: an empty result goes together with a file that is complete.
    QVERIFY(gravarArquivo(inteiro, [](QIODevice &arquivo) { arquivo.write("novo"); }).isEmpty());
    QCOMPARE(Ambiente::lerArquivo(inteiro), QByteArray("novo"));
}

void tst_reports::colunasDoRelatorio_data()
{
    QTest::addColumn<QList<int>>("larguras"); // twips; 0 hides the column
    QTest::addColumn<double>("imprimivel");
    QTest::addColumn<QList<int>>("esquerdas"); // -1: not printed
    // Each column starts where the one before ends, plus the gap of 60: 750 + 60 = 810, then 810 +
    // 3300 + 60 = 4170. The printable width of 9638 is that of an A4 sheet, 11906 twips, less two
    // margins of 2 cm.
    QTest::newRow("lado a lado") << QList<int>{750, 3300, 1950} << 9638.0 << QList<int>{0, 810, 4170};
    // A hidden column takes neither its width nor a gap, so the third one starts at 810, where the
    // second would have been.
    QTest::newRow("oculta sem espaço") << QList<int>{750, 0, 1950} << 9638.0 << QList<int>{0, -1, 810};
    // The third column would run from 9120 to 10120, past 9638. The fourth would still fit, from
    // 9120 to 9220, but once a column is dropped those after it go too, so that the print never
    // skips one in the middle.
    QTest::newRow("estouro derruba as seguintes") << QList<int>{3000, 6000, 1000, 100} << 9638.0
                                                  << QList<int>{0, 3060, -1, -1};
    // 4060 + 5578 is exactly 9638, and the column is dropped: it has to end before the edge, not
    // on it.
    QTest::newRow("exatamente na borda") << QList<int>{4000, 5578} << 9638.0 << QList<int>{0, -1};
    // When not even the first column fits, nothing is left to print. paginaEstreita shows the
    // message this leads to.
    QTest::newRow("primeira não cabe") << QList<int>{10000, 100} << 9638.0 << QList<int>{-1, -1};
}

void tst_reports::colunasDoRelatorio()
{
    QFETCH(QList<int>, larguras);
    QFETCH(double, imprimivel);
    QFETCH(QList<int>, esquerdas);
    QList<CampoRelatorio> campos;
    for (int l : larguras)
        campos.append({double(l), l > 0});
    // Works on the fields in place: it marks those that will be printed and gives each its left
    // edge, counted from the margin.
    posicionarColunas(campos, imprimivel, 60);
    QList<int> vistas;
    for (const CampoRelatorio &c : campos)
        vistas << (c.impressa ? int(c.esquerda) : -1);
    QCOMPARE(vistas, esquerdas);
}

void tst_reports::paginaDoRelatorio()
{
    PlataformaFalsa plataforma;
    // At 15 twips a pixel the visible columns start at 0, 810 and 4170. "Longe" would start at
    // 6180 and end at 13680, past the 9638 available, so it is left out. "Oculta" has width 0 and
    // is not printed at all.
    Janela j({{"ID", 50, 1}, {"Oculta", 0, 0}, {"Nome do contato", 220, 0}, {"Grupo", 130, 2}, {"Longe", 500, 0}},
             {{"7", "segredo", "Ana", "Amigos", "fora"}, {"12", "", "", "Trabalho", "fora"}});
    j.saida->Imprimir(TextosTeste);
    QCOMPARE(plataforma.visualizacoes, 1);
    QCOMPARE(plataforma.paginas.size(), 1);
    const PaginaGravada &p = plataforma.paginas[0];
    for (const char *texto : {"LISTA DE CONTATO", " Estatus: Exibindo todos os dados", "ID", "Nome do contato", "Grupo", "7",
                              "Ana", "Amigos", "12", "Trabalho",
                              "Emitido em quinta-feira, 31 de dezembro de 2026 às 10:00:00", "Página atual: 1 de 1",
                              "Visite nosso site: https://lumaro.example"})
        QVERIFY2(p.mostra(QString::fromUtf8(texto)), texto);
    QVERIFY(p.mostra(TextoCopyright));
    for (const char *ausente : {"Oculta", "segredo", "Longe", "fora"})
        QVERIFY2(!p.mostra(QString::fromUtf8(ausente)), ausente);
    // The status line is painted twice on this page, which a check for its presence alone would
    // not tell.
    QCOMPARE(std::count_if(p.textos.begin(), p.textos.end(),
                           [](const PaginaGravada::Texto &t) { return t.texto == QLatin1String(" Estatus: Exibindo todos os dados"); }),
             2);

    // Finds the first painted text equal to the one asked for, with its place and font. A text
    // that is not there gives a default entry and does not stop the test by itself.
    const auto onde = [&p](const char *texto) {
        for (const auto &t : p.textos)
            if (t.texto == QString::fromUtf8(texto))
                return t;
        return PaginaGravada::Texto{};
    };
    // Columns in their list widths (15 twips a pixel) after a 2 cm margin, 60 twips apart.
    const double margem = 2.0 * 1440 / 2.54;
    // The margin is about 1133.9 twips, so the column starts near 1943.9. The 100 twips of
    // tolerance allow for space inside the cell.
    QVERIFY(onde("Nome do contato").posicao.x() >= margem + 750 + 60);
    QVERIFY(onde("Nome do contato").posicao.x() < margem + 750 + 60 + 100);
    QVERIFY(onde("Ana").posicao.y() > onde("Nome do contato").posicao.y());
    QVERIFY(onde("Grupo").fonte.bold());
    QVERIFY(!onde("Amigos").fonte.bold());
    QCOMPARE(onde("LISTA DE CONTATO").fonte.family(), QStringLiteral("Arial Black"));
    QVERIFY(onde("LISTA DE CONTATO").fonte.italic());
    QCOMPARE(onde("LISTA DE CONTATO").fonte.pointSizeF(), 14.25);
    QCOMPARE(onde("Página atual: 1 de 1").fonte.pointSizeF(), 8.25);
    // The page number ends at the printable area's right end, the issue line starts 60 twips in.
    QVERIFY(onde("Emitido em quinta-feira, 31 de dezembro de 2026 às 10:00:00").posicao.x() >= margem + 60);
    // 11906 - 1133.9 - 2650 is about 8122. The text is set against the right margin, so where it
    // starts depends on its own width, and only a lower bound can be checked.
    QVERIFY(onde("Página atual: 1 de 1").posicao.x() > 11906 - margem - 2650);
    QVERIFY(onde("Página atual: 1 de 1").posicao.y() > onde("Visite nosso site: https://lumaro.example").posicao.y());
}

void tst_reports::rodapeEmCadaPagina()
{
    PlataformaFalsa plataforma;
    QList<QStringList> muitas;
    for (int i = 0; i < 300; ++i)
        muitas << QStringList{QString::number(i), QStringLiteral("Contato %1").arg(i)};
    // A first report with more rows than a sheet holds, just to learn how many fit. That number
    // depends on the fonts of the machine and cannot be written down here.
    Janela sonda(DuasColunas, muitas);
    sonda.saida->Imprimir(TextosTeste);
    // A reference into the pages of this preview. The next one replaces them, so it must not be
    // used after the second report.
    const PaginaGravada &primeira = plataforma.paginas.first();
    int porPagina = 0;
    // The rows are numbered from 0, so the first one missing from the page is also the number of
    // rows that fit.
    while (primeira.mostra(QStringLiteral("Contato %1").arg(porPagina)))
        ++porPagina;
    QVERIFY(porPagina > 10);

    // Two full pages and one more row.
    Janela j(DuasColunas, muitas.mid(0, 2 * porPagina + 1));
    j.saida->Imprimir(TextosTeste);
    QCOMPARE(plataforma.paginas.size(), 3);
    for (int p = 0; p < 3; ++p) {
        const PaginaGravada &pagina = plataforma.paginas[p];
        QVERIFY(pagina.mostra(QStringLiteral("Página atual: %1 de 3").arg(p + 1)));
        QVERIFY(pagina.mostra(QStringLiteral("Emitido em quinta-feira, 31 de dezembro de 2026 às 10:00:00")));
        QVERIFY(pagina.mostra(QStringLiteral("LISTA DE CONTATO")));
        QVERIFY(pagina.mostra(QStringLiteral("Nome do contato")));
        QCOMPARE(pagina.mostra(TextoCopyright), p == 2);
    }
    // With 40 rows to a page, for instance, the first would hold 0 to 39, the second would start
    // at 40 and the third at 80.
    QVERIFY(plataforma.paginas[1].mostra(QStringLiteral("Contato %1").arg(porPagina)));
    QVERIFY(plataforma.paginas[2].mostra(QStringLiteral("Contato %1").arg(2 * porPagina)));
}

void tst_reports::linhaCresceComOTexto()
{
    Janela j(DuasColunas, {{"1", "Ana"}, {"2", QStringLiteral("Maria ").repeated(30)}, {"3", ""}});
    // Uses the report class directly, without SaidaLista, to read the laid-out items before they
    // are painted. The list and the margins must be given before paginar.
    rlt_ListView relatorio(&j.janela);
    relatorio.Grid(j.lista);
    relatorio.Margens(2.0, 2.0);
    // Serves only as the device the fonts are measured on. The sheet is A4 in twips, 11906 by
    // 16838.
    GravadorPaginas medidas(QSizeF(11906, 16838));
    const QList<PaginaRelatorio> paginas = relatorio.paginar(QSizeF(11906, 16838), &medidas);
    QCOMPARE(paginas.size(), 1);
    // Height of the cell with this text. Only items with a valid border are cells, which keeps
    // other texts on the page out of the search. When there is none the result is -1, which the
    // check of "Ana" against 0 would catch.
    const auto altura = [&](const QString &texto) {
        for (const ItemRelatorio &item : paginas[0])
            if (item.texto == texto && item.borda.isValid())
                return item.area.height();
        return -1.0;
    };
    QVERIFY(altura(QStringLiteral("Ana")) > 0);
    // 180 characters in a column of 3000 twips wrap onto several lines, and the row takes the
    // height of its tallest cell.
    QVERIFY(altura(QStringLiteral("Maria ").repeated(30)) > 2 * altura(QStringLiteral("Ana")));
    // An empty cell keeps its row one line tall, as tall as a row with text.
    QCOMPARE(altura(QStringLiteral("3")), altura(QStringLiteral("1")));
}

void tst_reports::linhaMaiorQueAPagina()
{
    PlataformaFalsa plataforma;
    QStringList palavras;
    // 900 different words, so that each one can be looked for by itself among the painted texts.
    for (int i = 0; i < 900; ++i)
        palavras << QStringLiteral("p%1").arg(i);
    // 90 pixels make a column of just 1350 twips, so the words need far more lines than one sheet
    // has.
    Janela j({{"ID", 50, 0}, {QStringLiteral("Observação"), 90, 0}},
             {{"1", "Ana"}, {"2", palavras.join(u' ')}, {"3", "Fim"}});
    j.saida->Imprimir(TextosTeste);
    const QList<PaginaGravada> &paginas = plataforma.paginas;
    QVERIFY(paginas.size() >= 3);

    GravadorPaginas medidas(plataforma.folha);
    QSet<QString> pintadas;
    for (qsizetype p = 0; p < paginas.size(); ++p) {
        const QString numero = QStringLiteral("Página atual: %1 de %2").arg(p + 1).arg(paginas.size());
        QVERIFY2(paginas[p].mostra(numero), qPrintable(numero));
        // The lowest point that rows may reach: the top of the line with the page number.
        // Positions are baselines, so the font's ascent is taken off. Until that line is found the
        // edge of the sheet stands in for it.
        double topoRodape = plataforma.folha.height();
        for (const PaginaGravada::Texto &t : paginas[p].textos)
            if (t.texto == numero)
                topoRodape = t.posicao.y() - QFontMetricsF(t.fonte, &medidas).ascent();
        for (const PaginaGravada::Texto &t : paginas[p].textos) {
            // The page number and the issue date are the footer itself and lie below the bound by
            // design.
            if (t.texto == numero || t.texto.startsWith(QStringLiteral("Emitido em ")))
                continue;
            const QString onde = QStringLiteral("página %1: %2").arg(p + 1).arg(t.texto);
            QVERIFY2(t.posicao.y() + QFontMetricsF(t.fonte, &medidas).descent() <= topoRodape, qPrintable(onde));
            QVERIFY2(t.posicao.x() >= 0 && t.posicao.x() < plataforma.folha.width() && t.posicao.y() >= 0,
                     qPrintable(onde));
            // Collects whole words. One cut in two, or lost at the change of page, would be
            // missing from the set at the end.
            for (const QString &palavra : t.texto.split(u' ', Qt::SkipEmptyParts))
                pintadas.insert(palavra);
        }
        // The boxes around the cells must stop above the footer as well, even when the text inside
        // goes on to the next page.
        for (const QRectF &r : paginas[p].retangulos)
            QVERIFY2(r.bottom() <= topoRodape && r.top() >= 0 && r.left() >= 0 && r.right() <= plataforma.folha.width(),
                     qPrintable(QStringLiteral("página %1: caixa até %2, rodapé em %3").arg(p + 1).arg(r.bottom()).arg(topoRodape)));
    }
    for (const QString &palavra : palavras)
        QVERIFY2(pintadas.contains(palavra), qPrintable(palavra));
    QVERIFY(paginas.first().mostra(QStringLiteral("Ana")));
    QVERIFY(paginas.last().mostra(QStringLiteral("Fim")));
    QVERIFY(paginas.last().mostra(TextoCopyright));
}

void tst_reports::colunasNaLarguraDaTela()
{
    PlataformaFalsa plataforma;
    const QList<Coluna> tres = {{"ID", 50, 0}, {"Nome do contato", 220, 0}, {"Grupo", 130, 0}};
    // Reads the latest preview each time it is called, since a new report replaces the pages. It
    // gives -1 when the text is missing, and the check of `antes` against 0 keeps two missing
    // texts from passing as equal.
    const auto esquerdaDe = [&plataforma](const QString &texto) {
        for (const PaginaGravada::Texto &t : plataforma.paginas.value(0).textos)
            if (t.texto == texto)
                return t.posicao.x();
        return -1.0;
    };
    Janela j(tres, {{"7", "Ana", "Amigos"}});
    j.saida->Imprimir(TextosTeste);
    const double antes = esquerdaDe(QStringLiteral("Ana"));
    const double grupoAntes = esquerdaDe(QStringLiteral("Amigos"));
    QVERIFY(antes > 0);

    // The person widens the first column by 40 pixels and narrows the second by 20.
    j.lista->header()->resizeSection(0, j.lista->header()->sectionSize(0) + 40);
    j.lista->header()->resizeSection(1, j.lista->header()->sectionSize(1) - 20);
    j.saida->Imprimir(TextosTeste);
    // "Ana" moves by the 40 pixels of the first column, 600 twips. "Amigos" moves by 40 - 20 = 20
    // pixels, 300 twips.
    QCOMPARE(esquerdaDe(QStringLiteral("Ana")), antes + 40 * 15);
    QCOMPARE(esquerdaDe(QStringLiteral("Amigos")), grupoAntes + 20 * 15);

    // A column hidden on screen is left out, without its gap.
    j.lista->setColumnHidden(1, true);
    j.saida->Imprimir(TextosTeste);
    QVERIFY(!plataforma.paginas[0].mostra(QStringLiteral("Ana")));
    // With width and gap of the hidden column gone, "Amigos" starts where "Ana" did.
    QCOMPARE(esquerdaDe(QStringLiteral("Amigos")), antes + 40 * 15);
}

void tst_reports::relatorioDeListaVazia()
{
    PlataformaFalsa plataforma;
    Janela j(DuasColunas, {});
    j.saida->Imprimir(TextosTeste);
    QCOMPARE(plataforma.visualizacoes, 0);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("Não há registros a imprimir"));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Impressão"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Information);
    // The report sets the list's font to 8 while it runs. It must be back at 9 even when nothing
    // is printed.
    QCOMPARE(j.lista->font().pointSize(), 9);
}

void tst_reports::relatorioEmAndamento()
{
    PlataformaFalsa plataforma;
    Janela j(DuasColunas, {{"1", "Ana"}});
    Janela outra(DuasColunas, {{"2", "Bia"}});
    int fonteDuranteARevisao = 0;
    bool segundo = false;
    // Called while the first preview is open, which is the moment when a second report can be
    // asked for.
    plataforma.aoVisualizar = [&] {
        // Lets the body run once. If the nested report did reach a preview, this keeps it from
        // starting yet another.
        if (std::exchange(segundo, true))
            return;
        fonteDuranteARevisao = j.lista->font().pointSize();
        outra.saida->Imprimir(TextosTeste);
    };
    j.saida->Imprimir(TextosTeste);
    // The report from the second window was refused with a message before it came to a preview.
    QCOMPARE(plataforma.visualizacoes, 1);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("Já existe um relatório em andamento"));
    QCOMPARE(fonteDuranteARevisao, 8);
    QCOMPARE(j.lista->font().pointSize(), 9);
    // The refused report must leave its own list's font unchanged too.
    QCOMPARE(outra.lista->font().pointSize(), 9);

    // Once the preview is closed, the next report runs.
    plataforma.aoVisualizar = nullptr;
    outra.saida->Imprimir(TextosTeste);
    QCOMPARE(plataforma.visualizacoes, 2);
    QVERIFY(plataforma.paginas[0].mostra(QStringLiteral("Bia")));
}

void tst_reports::paginaEstreita()
{
    PlataformaFalsa plataforma;
    plataforma.folha = QSizeF(2800, 16838); // 2 cm margins leave 532 twips: less than the 750 of "ID"
    Janela j(DuasColunas, {{"1", "Ana"}});
    j.saida->Imprimir(TextosTeste);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("A página configurada para o relatório não possuí espaço suficiente para a impressão"));
    QVERIFY(plataforma.paginas.isEmpty());
}

void tst_reports::semImpressora()
{
    PlataformaFalsa plataforma;
    // Fails the previewed report. Direct printing has its own switch, semImpressoraPadrao, and a
    // different message.
    plataforma.imprimirSemImpressora = true;
    Janela j(DuasColunas, {{"1", "Ana"}});
    j.saida->Imprimir(TextosTeste);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("É necessário existir uma impressora instalada no sistema"));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Impressão"));
}

void tst_reports::relatorioEmPdf()
{
    PlataformaFalsa plataforma;
    // With a path here the fake platform paints into a real PDF, so the report also goes through a
    // real paint device.
    plataforma.pdf = caminho(QStringLiteral("lista.pdf"));
    Janela j(DuasColunas, {{"1", "Ana"}});
    j.saida->Imprimir(TextosTeste);
    QVERIFY(plataforma.mensagens.isEmpty());
    const QByteArray pdf = Ambiente::lerArquivo(plataforma.pdf);
    QVERIFY(pdf.startsWith("%PDF"));
    QVERIFY(pdf.size() > 1000);
}

void tst_reports::mensagensDoRelatorio_data()
{
    QTest::addColumn<qint32>("codigo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("icone");
    const int info = QMessageBox::Information;
    // Each code is -2147221504 plus the number its row is named after: plus 1001 gives
    // -2147220503.
    QTest::newRow("1001") << qint32(-2147220503) << "É necessário existir uma impressora instalada no sistema" << info;
    QTest::newRow("1002") << qint32(-2147220502) << "Não há registros a imprimir" << info;
    QTest::newRow("1003") << qint32(-2147220501) << "Não foi definida a seção de detalhe do relatório" << info;
    QTest::newRow("1004") << qint32(-2147220500) << "A configuração das seções de grupos está incorreta" << info;
    QTest::newRow("1005") << qint32(-2147220499)
                          << "Foi definido um cursor do tipo Forward-Only para o recordset do relatório." << info;
    QTest::newRow("1006") << qint32(-2147220498)
                          << "A página configurada para o relatório não possuí espaço suficiente para a impressão" << info;
    QTest::newRow("1007") << qint32(-2147220497) << "Já existe um relatório em andamento" << info;
    // Another code falls into the general message, which shows the number and the description that
    // came with it, under the critical icon.
    QTest::newRow("outro") << qint32(13) << "Erro não previsto:13\r\nTipo incompatível" << int(QMessageBox::Critical);
}

void tst_reports::mensagensDoRelatorio()
{
    QFETCH(qint32, codigo);
    QFETCH(QString, texto);
    QFETCH(int, icone);
    PlataformaFalsa plataforma;
    // The description is given only for the unforeseen code; the others bring their own text.
    erroRelatorio(nullptr, codigo, codigo == 13 ? QStringLiteral("Tipo incompatível") : QString());
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, texto);
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Impressão"));
    QCOMPARE(int(plataforma.mensagens[0].icone), icone);
}

// Direct printing and the report windows.

namespace {

// Every line that a direct print of `j`'s list under TextosTeste closes with, from the second rule on.
QStringList rodapeImpresso(const QStringList &linhas)
{
    return linhas.mid(linhas.size() - 6);
}

// Holds the two fields that differ from one test contact to another. inserirContato fills in the
// others with fixed values.
struct ContatoRelatorio
{
    QString nome;
    QString tipo;
};

void inserirContato(const ContatoRelatorio &c)
{
    // The fixed values end in a blank on purpose. The tests then see that the group keeps it in
    // the list and that the birth date is still understood. Name and kind are stored as given,
    // since the kind is compared exactly in one of the reports.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro,"
                                      " endereco, tel, tel2, cel, email, site, local, adicionais)"
                                      " VALUES (?, 'Amigos ', ?, '123 ', '1990/03/20 ', 'Brasil ', 'RJ ', 'Rio ',"
                                      " 'Centro ', 'Rua A, 1 ', '20000-000 ', '(21) 3333-4444 ', '(21) 99999-8888 ',"
                                      " 'a@b.com ', 'www.b.com ', '', ' ')"),
                       {c.nome, c.tipo});
}

void inserirCompromisso(const QString &data, const QString &titulo)
{
    Ambiente::executar(QStringLiteral("insert into compromisso (Data, hora, Titulo, local, descricao)"
                                      " values (?, '10:00 ', ?, 'Escritório ', ' ')"),
                       {data, titulo});
}

// Takes a whole column from top to bottom, so that one comparison checks the texts, their order
// and the number of rows.
QStringList coluna(const ListaTabela *lista, int indice)
{
    QStringList saida;
    for (int i = 0; i < lista->contagem(); ++i)
        saida << lista->texto(i, indice);
    return saida;
}

// Looks for the button by the key kept in its action and clicks the real widget, as a person
// would. An unknown key ends the program at once, so a mistyped one cannot pass for a button that
// does nothing.
void clicarChave(QWidget *janela, const QString &chave)
{
    auto *barra = filho<QToolBar>(janela, QStringLiteral("tbrbarra"));
    for (QAction *acao : barra->actions())
        if (acao->data().toString() == chave) {
            // The loop is left right after the click, because the action may close the window that
            // owns the toolbar.
            QTest::mouseClick(barra->widgetForAction(acao), Qt::LeftButton);
            return;
        }
    qFatal("no key %s", qPrintable(chave));
}

// The fixture of the report tests: four contacts of every kind and five appointments around
// 31/12/2026, the fake clock's day.
void semearRelatorios()
{
    // The kinds separate the filters. The report of persons takes "f" and "F", the one of
    // companies only "j", and "x" is in neither. The general report lists the four.
    inserirContato({QStringLiteral("Ana"), QStringLiteral("f")});
    inserirContato({QStringLiteral("Bruno"), QStringLiteral("j")});
    inserirContato({QStringLiteral("Caio"), QStringLiteral("x")});
    inserirContato({QStringLiteral("Dora"), QStringLiteral("F")});
    // Today, the same month, the same month of another year, the month after and the month before.
    // The order is not that of the dates, so the tests can tell whether a report sorts them.
    inserirCompromisso(QStringLiteral("2026/12/31"), QStringLiteral("Hoje"));
    inserirCompromisso(QStringLiteral("2026/12/05"), QStringLiteral("Começo do mês"));
    inserirCompromisso(QStringLiteral("2025/12/31"), QStringLiteral("Ano passado"));
    inserirCompromisso(QStringLiteral("2027/01/10"), QStringLiteral("Mês que vem"));
    inserirCompromisso(QStringLiteral("2026/11/30"), QStringLiteral("Mês passado"));
}

} // namespace

void tst_reports::impressaoDiretaDeListaVazia()
{
    PlataformaFalsa plataforma;
    Janela j(DuasColunas, {});
    j.saida->ImprimirDireto(TextosTeste);
    QVERIFY(plataforma.mensagens.isEmpty());
    const QList<QStringList> paginas = plataforma.linhasImpressas();
    QCOMPARE(paginas.size(), 1);
    const QStringList &l = paginas[0];
    // Heading, blank, label, blank, two rules and the six closing lines. Unlike the preview,
    // direct printing of an empty list gives no message.
    QCOMPARE(l.size(), 12);
    QCOMPARE(l.mid(0, 4), QStringList({"LISTA DE CONTATO", "", "Exibindo todos os contatos", ""}));
    // The two rules one under the other.
    QVERIFY(!l[4].isEmpty());
    QCOMPARE(l[4], QString(l[4].size(), u'-'));
    QCOMPARE(l[5], l[4]);
    QCOMPARE(rodapeImpresso(l), QStringList({QStringLiteral("Gerado quinta-feira, 31 de dezembro de 2026 às 10:00:00"),
                                             QString(), QStringLiteral("Lumaro"), QString(), TextoCopyright,
                                             Configuracoes::enderecoSite()}));
}

void tst_reports::impressaoDiretaAparaEDeixaAUltimaSelecionada()
{
    PlataformaFalsa plataforma;
    // The blanks around the headings and the cells must not be printed: " ID " and "7" come out as
    // "ID: 7".
    const QList<Coluna> colunas = {{QStringLiteral(" ID "), 50, 0}, {QStringLiteral("Nome do contato  "), 200, 0},
                                   {QStringLiteral("Site"), 100, 0}};
    Janela j(colunas, {{"7", "  Ana Lima ", "www.ana.com "}, {"12", "Bruna", ""}, {"13", " Caio", "  "}});
    j.topo->setText(QStringLiteral("Exibindo todos os contatos\r\nTotal de contatos: 3"));
    QList<int> selecionadas;
    connect(j.lista->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [&](const QModelIndex &atual) { selecionadas << atual.row(); });
    // The current row is put on the second one first, so that going to the first is a change and
    // is reported. What this step itself reports is thrown away.
    j.lista->selecionar(1);
    selecionadas.clear();
    j.saida->ImprimirDireto(TextosTeste);

    const QStringList l = plataforma.linhasImpressas().value(0);
    // The label's two lines print as two lines.
    QCOMPARE(l.mid(2, 2), QStringList({"Exibindo todos os contatos", "Total de contatos: 3"}));
    // Each row prints a line per column and a blank one. An empty cell and one with only blanks
    // both leave "Site: ". Three rows of four lines fill places 6 to 17, so the second rule is at
    // 18.
    QCOMPARE(l.mid(6, 12), QStringList({"ID: 7", "Nome do contato: Ana Lima", "Site: www.ana.com", "",
                                        "ID: 12", "Nome do contato: Bruna", "Site: ", "",
                                        "ID: 13", "Nome do contato: Caio", "Site: ", ""}));
    QCOMPARE(l[18], l[5]);
    // Row by row from the first, ending on the last.
    QCOMPARE(selecionadas, QList<int>({0, 1, 2}));
    QCOMPARE(j.lista->selecionada(), 2);
}

void tst_reports::reguaCabeNaLargura()
{
    PlataformaFalsa plataforma;
    plataforma.folha = QSizeF(5000, 16838);
    Janela j(DuasColunas, {});
    j.saida->ImprimirDireto(TextosTeste);
    const QString regua = plataforma.linhasImpressas().value(0).value(4);
    GravadorPaginas medida(plataforma.folha);
    // Measured with the font of the printed text on a sheet of the same size, so that a dash has
    // the width it had on paper.
    const QFontMetricsF medidas(plataforma.paginas[0].textos[0].fonte, &medida);
    const qreal traco = medidas.horizontalAdvance(u'-');
    QVERIFY(traco > 0);
    // The rule is the longest that fits the sheet: with dashes 70 wide, 71 take 4970 of the 5000
    // and a 72nd would reach 5040.
    QVERIFY(regua.size() * traco <= 5000);
    QVERIFY((regua.size() + 1) * traco > 5000);
}

void tst_reports::impressaoDiretaPulaPagina()
{
    PlataformaFalsa plataforma;
    plataforma.folha = QSizeF(11906, 3000);
    // Hides the function linhas inside this test, as the name does in a few others.
    QList<QStringList> linhas;
    for (int i = 1; i <= 12; ++i)
        linhas.append({QString::number(i), QStringLiteral("Contato %1").arg(i)});
    Janela j(DuasColunas, linhas);
    j.saida->ImprimirDireto(TextosTeste);
    QVERIFY(plataforma.mensagens.isEmpty());

    const QList<QStringList> paginas = plataforma.linhasImpressas();
    QVERIFY(paginas.size() > 2);
    GravadorPaginas medida(plataforma.folha);
    const QFontMetricsF medidas(plataforma.paginas[0].textos[0].fonte, &medida);
    // A line fits while its whole height is on the sheet; lines stand a line spacing apart.
    const int porPagina = 1 + int((3000 - medidas.height()) / medidas.lineSpacing());
    QStringList todas;
    for (qsizetype p = 0; p < paginas.size(); ++p) {
        QVERIFY(paginas[p].size() <= porPagina);
        // Every page but the last is filled before the next begins, so no line is lost between them.
        if (p + 1 < paginas.size())
            QVERIFY(paginas[p].size() >= porPagina - 1);
        // A page that comes back one line short is filled up with a blank, standing for an empty
        // line at its foot, so that the joined pages keep each line in its place.
        QStringList pagina = paginas[p];
        while (p + 1 < paginas.size() && pagina.size() < porPagina)
            pagina.append(QString());
        todas += pagina;
    }
    QCOMPARE(todas.mid(5, 3), QStringList({"ID: 1", "Nome do contato: Contato 1", ""}));
    // One line for the last contact and twelve names in total: no row was lost or printed twice at
    // a change of page.
    QCOMPARE(todas.count(QStringLiteral("ID: 12")), 1);
    QCOMPARE(todas.filter(QStringLiteral("Nome do contato: ")).size(), 12);
    QCOMPARE(todas.last(), Configuracoes::enderecoSite());
}

void tst_reports::impressaoDiretaSemImpressora()
{
    PlataformaFalsa plataforma;
    plataforma.semImpressoraPadrao = true;
    Janela j(DuasColunas, {{"7", "Ana"}, {"8", "Bia"}});
    j.saida->ImprimirDireto(TextosTeste);
    // One attempt, one message: the failure stops the print and is not repeated for each row.
    QCOMPARE(plataforma.impressoesDiretas, 1);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("Ocorreu um erro ao tentar imprimir, verifique se a impressora está ligada e conectada ao computador!"));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
    QCOMPARE(plataforma.mensagens[0].botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(plataforma.paginas.isEmpty());
}

void tst_reports::impressoraQueFalhaNoMeio()
{
    PlataformaFalsa plataforma;
    plataforma.folha = QSizeF(11906, 3000);
    // Lets two pages through and refuses the third.
    plataforma.paginasAteFalhar = 2;
    QList<QStringList> linhas;
    for (int i = 1; i <= 12; ++i)
        linhas.append({QString::number(i), QStringLiteral("Contato %1").arg(i)});
    Janela j(DuasColunas, linhas);
    j.saida->ImprimirDireto(TextosTeste);
    // It stops at the third page: the message, and the rows after the one being printed never reached.
    QCOMPARE(plataforma.paginas.size(), 2);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    // Rows are selected as they are printed. The last one has index 11, so a smaller one shows
    // that the loop ended early.
    QVERIFY(j.lista->selecionada() < 11);
    for (const QStringList &pagina : plataforma.linhasImpressas())
        QVERIFY(!pagina.contains(TextoCopyright));
}

void tst_reports::sistemaSemImpressoraPadrao()
{
    // What a machine without printers gives the person: no document is written, so the message shows.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("this machine has a default printer, which the real platform would print on");
    PlataformaReal real;
    bool escrito = false;
    // The function notes that it was called and returns success. With no default printer it must
    // not be called, and the false result is what leads to the error message.
    QVERIFY(!real.imprimirNaPadrao([&escrito](QPainter &, Folhas &) { return escrito = true; }));
    QVERIFY(!escrito);
}

void tst_reports::impressaoDiretaEmPdf()
{
    PlataformaFalsa plataforma;
    plataforma.pdf = caminho(QStringLiteral("direta.pdf"));
    Janela j(DuasColunas, {{"7", "Ana"}});
    j.saida->ImprimirDireto(TextosTeste);
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(Ambiente::lerArquivo(plataforma.pdf).startsWith("%PDF"));
}

void tst_reports::relatorios_data()
{
    QTest::addColumn<bool>("vazio");
    QTest::addColumn<int>("relatorio"); // 0-2 contacts, 3-5 appointments
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QString>("resumo");
    const QString dia = QStringLiteral("Mostrando todos os compromissos de hoje - quinta-feira, 31 de dezembro de 2026");
    const QString mes = QStringLiteral("Mostrando todos os compromissos do mês - dezembro");
    for (const bool vazio : {false, true}) {
        // Lets the same six reports run against a filled and an empty database: with `vazio` set,
        // the expected rows and the count in the summary both become nothing.
        const auto linhas = [vazio](QStringList l) { return vazio ? QStringList() : l; };
        const auto total = [vazio](const char *rotulo, int n) {
            return QString::fromUtf8(rotulo) + QString::number(vazio ? 0 : n);
        };
        const char *sufixo = vazio ? " vazio" : "";
        QTest::addRow("contatos geral%s", sufixo)
            << vazio << 0 << linhas({"Ana", "Bruno", "Caio", "Dora"})
            << QStringLiteral("Exibindo todos os contatos\r\n") + total("Total de contatos: ", 4);
        // "Dora" is stored with a capital "F" and still counts as a person in this filter.
        QTest::addRow("pessoa física%s", sufixo)
            << vazio << 1 << linhas({"Ana", "Dora"})
            << QStringLiteral("Exibindo todos os contatos de pessoa física\r\n")
                   + total("Total de contatos encontrados: ", 2);
        QTest::addRow("pessoa jurídica%s", sufixo)
            << vazio << 2 << linhas({"Bruno"})
            << QStringLiteral("Exibindo todos os contatos de pessoa jurídica\r\n")
                   + total("Total de contatos encontrados: ", 1);
        // The appointments come in the order they were inserted, not by date.
        QTest::addRow("compromissos geral%s", sufixo)
            << vazio << 3 << linhas({"Hoje", "Começo do mês", "Ano passado", "Mês que vem", "Mês passado"})
            << QStringLiteral("Mostrando todos os compromissos \r\n") + total("Total de compromissos: ", 5);
        QTest::addRow("do dia%s", sufixo) << vazio << 4 << linhas({"Hoje"})
                                          << dia + QStringLiteral("\r\n") + total("Total de compromissos: ", 1);
        // "Ano passado" is from December 2025 and belongs here: the report compares the month and
        // leaves the year out.
        QTest::addRow("do mês%s", sufixo) << vazio << 5 << linhas({"Hoje", "Começo do mês", "Ano passado"})
                                          << mes + QStringLiteral("\r\n") + total("Total de compromissos: ", 3);
    }
}

void tst_reports::relatorios()
{
    QFETCH(bool, vazio);
    QFETCH(int, relatorio);
    QFETCH(QStringList, linhas);
    QFETCH(QString, resumo);
    PlataformaFalsa plataforma;
    if (!vazio)
        semearRelatorios();
    ListaTabela *lista;
    QWidget *janela;
    if (relatorio < 3) {
        // The number in the data row is cast to the enumeration, so its values must stay in the
        // order general, persons, companies. The appointments, less 3, need general, day, month.
        frmretagenda::abrir(RelatorioContatos(relatorio));
        janela = aberta<frmretagenda>();
        QCOMPARE(janela->windowTitle(), QStringLiteral("Relatório de contatos"));
        lista = filho<ListaTabela>(janela, QStringLiteral("lstcontato"));
        QCOMPARE(lista->colunas(), 16);
        // The name is in column 1 of the contacts and the title in column 2 of the appointments.
        QCOMPARE(coluna(lista, 1), linhas);
    } else {
        frmretcompromisso::abrir(RelatorioCompromissos(relatorio - 3));
        janela = aberta<frmretcompromisso>();
        QCOMPARE(janela->windowTitle(), QStringLiteral("Relatórios de compromissos"));
        lista = filho<ListaTabela>(janela, QStringLiteral("lstcompromisso"));
        QCOMPARE(lista->colunas(), 5);
        QCOMPARE(coluna(lista, 2), linhas);
    }
    QVERIFY(janela->isVisible());
    QCOMPARE(filho<QLabel>(janela, QStringLiteral("lbltopo"))->text(), resumo);
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_reports::tipoNoRelatorioGeral()
{
    PlataformaFalsa plataforma;
    semearRelatorios();
    frmretagenda::abrir(RelatorioContatos::Geral);
    auto *lista = filho<ListaTabela>(aberta<frmretagenda>(), QStringLiteral("lstcontato"));
    // Only exactly "f" is a person here; "F" and anything else read as a company.
    QCOMPARE(coluna(lista, 3),
             QStringList({"Pessoa Física", "Pessoa Jurídica", "Pessoa Jurídica", "Pessoa Jurídica"}));
    // The date is stored as "1990/03/20 ", with a blank at the end, and shown with the day first.
    QCOMPARE(lista->texto(0, 5), QStringLiteral("20/03/1990"));
    // The list keeps the blank that the database has; cells are trimmed on their way to the
    // printer.
    QCOMPARE(lista->texto(0, 2), QStringLiteral("Amigos "));
    frmretagenda::abrir(RelatorioContatos::PessoaFisica);
    // Dora's "F" reads as a company in the general report but as a person in this one.
    QCOMPARE(coluna(lista, 3), QStringList({"Pessoa Física", "Pessoa Física"}));
    frmretagenda::abrir(RelatorioContatos::PessoaJuridica);
    QCOMPARE(coluna(lista, 3), QStringList({"Pessoa Jurídica"}));
}

void tst_reports::doMesDeOutroAno()
{
    PlataformaFalsa plataforma;
    // The clock has to be moved before the window opens, since the month shown and the day counts
    // come from it.
    plataforma.relogio = QDateTime(QDate(2026, 3, 10), QTime(8, 0));
    inserirCompromisso(QStringLiteral("2024/03/02"), QStringLiteral("Antes"));
    inserirCompromisso(QStringLiteral("2026/03/10"), QStringLiteral("Hoje"));
    inserirCompromisso(QStringLiteral("2027/03/30"), QStringLiteral("Depois"));
    inserirCompromisso(QStringLiteral("2026/04/03"), QStringLiteral("Abril"));
    frmretcompromisso::abrir(RelatorioCompromissos::DoMes);
    auto *lista = filho<ListaTabela>(aberta<frmretcompromisso>(), QStringLiteral("lstcompromisso"));
    QCOMPARE(coluna(lista, 0), QStringList({"02/03/2024", "10/03/2026", "30/03/2027"}));
    // Days from today to the appointment, negative for the past. From 2 March 2024 to 10 March
    // 2026 there are 730 + 8 = 738, and from there to 30 March 2027, 365 + 20 = 385.
    QCOMPARE(coluna(lista, 4), QStringList({"-738 dias", "0 dias", "385 dias"}));
    QCOMPARE(filho<QLabel>(aberta<frmretcompromisso>(), QStringLiteral("lbltopo"))->text(),
             QStringLiteral("Mostrando todos os compromissos do mês - março\r\nTotal de compromissos: 3"));
}

void tst_reports::doDiaDepoisGeral()
{
    PlataformaFalsa plataforma;
    semearRelatorios();
    frmretcompromisso::abrir(RelatorioCompromissos::DoDia);
    frmretcompromisso *janela = aberta<frmretcompromisso>();
    auto *lista = filho<ListaTabela>(janela, QStringLiteral("lstcompromisso"));
    auto *topo = filho<QLabel>(janela, QStringLiteral("lbltopo"));
    QCOMPARE(coluna(lista, 2), QStringList({"Hoje"}));
    frmretcompromisso::abrir(RelatorioCompromissos::Geral);
    // Asking for another report refills the window that is already open, so the list and label
    // found above are still the ones on show. The five rows replace the first one and are not
    // added to it.
    QCOMPARE(aberta<frmretcompromisso>(), janela);
    QCOMPARE(coluna(lista, 2).size(), 5);
    QCOMPARE(coluna(lista, 4), QStringList({"0 dias", "-26 dias", "-365 dias", "10 dias", "-31 dias"}));
    QCOMPARE(topo->text(), QStringLiteral("Mostrando todos os compromissos \r\nTotal de compromissos: 5"));
    // The caption never changes with the report.
    QCOMPARE(janela->windowTitle(), QStringLiteral("Relatórios de compromissos"));
}

void tst_reports::celulaIlegivelFicaVazia()
{
    PlataformaFalsa plataforma;
    inserirContato({QStringLiteral("Ana"), QStringLiteral("f")});
    // Ana is the only contact, so the update without a condition touches just her row.
    Ambiente::executar(QStringLiteral("update agenda set cpf = NULL, nascimento = NULL"));
    Ambiente::executar(QStringLiteral("insert into compromisso (Data, hora, Titulo, local, descricao)"
                                      " values (NULL, NULL, 'Sem data', NULL, NULL)"));
    frmretagenda::abrir(RelatorioContatos::Geral);
    auto *contatos = filho<ListaTabela>(aberta<frmretagenda>(), QStringLiteral("lstcontato"));
    QCOMPARE(contatos->contagem(), 1);
    QCOMPARE(contatos->texto(0, 1), QStringLiteral("Ana"));
    QCOMPARE(contatos->texto(0, 4), QString());
    QCOMPARE(contatos->texto(0, 5), QString());
    frmretcompromisso::abrir(RelatorioCompromissos::Geral);
    auto *compromissos = filho<ListaTabela>(aberta<frmretcompromisso>(), QStringLiteral("lstcompromisso"));
    QCOMPARE(compromissos->contagem(), 1);
    QCOMPARE(compromissos->texto(0, 2), QStringLiteral("Sem data"));
    QCOMPARE(compromissos->texto(0, 0), QString());
    // Without a date there is nothing to count from, so the cell is empty and does not say "0
    // dias". The row itself stays in the list with what could be read.
    QCOMPARE(compromissos->texto(0, 4), QString());
}

void tst_reports::relatorioComArquivoEmUso_data()
{
    QTest::addColumn<bool>("contatos");
    QTest::newRow("contatos") << true;
    QTest::newRow("compromissos") << false;
}

void tst_reports::relatorioComArquivoEmUso()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    QFETCH(bool, contatos);
    PlataformaFalsa plataforma;
    semearRelatorios();
    const auto abrir = [contatos] {
        if (contatos)
            frmretagenda::abrir(RelatorioContatos::Geral);
        else
            frmretcompromisso::abrir(RelatorioCompromissos::Geral);
    };
    // The first opening fills the list and leaves a connection, so the second one meets the lock
    // with both in place.
    abrir();
    // The connection stays open: another user then holds the file past the wait.
    const qint64 ms = Ambiente::medirComArquivoTravado(abrir);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: o banco de dados está em uso por "
                            "outro usuário; tente novamente."));
    // A second wait would bring the time to at least twice the limit. Staying under 1.8 times
    // shows that the program waited once and gave up.
    QVERIFY2(ms < Ambiente::EsperaTravado * 9 / 5, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    // The two windows are of different classes, so one side is cast to their common base to give
    // the expression a type.
    QWidget *janela = contatos ? static_cast<QWidget *>(aberta<frmretagenda>()) : aberta<frmretcompromisso>();
    // The rows of the first opening are gone: after a failed read the list is empty and does not
    // show old data.
    QCOMPARE(filho<ListaTabela>(janela, contatos ? QStringLiteral("lstcontato") : QStringLiteral("lstcompromisso"))
                 ->contagem(),
             0);
}

void tst_reports::bancoQueNaoAbreMantemResumo()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    semearRelatorios();
    frmretagenda::abrir(RelatorioContatos::Geral);
    auto *topo = filho<QLabel>(aberta<frmretagenda>(), QStringLiteral("lbltopo"));
    const QString antes = topo->text();
    // The settings change only after the first report is on show, so the next one has to open a
    // database at a path that does not exist.
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("ok"));
    Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("/mnt/ausente/dados.mdb"));
    frmretagenda::abrir(RelatorioContatos::PessoaFisica);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(filho<ListaTabela>(aberta<frmretagenda>(), QStringLiteral("lstcontato"))->contagem(), 0);
    // The list is emptied, but the summary is written only after a database was opened, so the
    // text of the previous report stays.
    QCOMPARE(topo->text(), antes);
}

void tst_reports::barraDosRelatorios()
{
    PlataformaFalsa plataforma;
    frmretcompromisso::abrir(RelatorioCompromissos::Geral);
    frmretagenda::abrir(RelatorioContatos::Geral);
    // Each entry is the button's text, its key and its tool tip, in the order of the toolbar.
    const QStringList esperadas = {"Imprimir lista|imprimir|Imprimir a lista de compromisso",
                                   "Salvar em HTML|html|Salva a lista de compromisso em html",
                                   "Salvar em TXT|txt|Salva a lista de compromisso em txt",
                                   "Fechar|fechar|Fechar a lista de compromisso"};
    for (QWidget *janela : {static_cast<QWidget *>(aberta<frmretcompromisso>()), static_cast<QWidget *>(aberta<frmretagenda>())}) {
        QStringList botoes;
        for (QAction *acao : filho<QToolBar>(janela, QStringLiteral("tbrbarra"))->actions())
            if (!acao->isSeparator()) {
                QVERIFY(acao->isEnabled());
                botoes << acao->text() + u'|' + acao->data().toString() + u'|' + acao->toolTip();
            }
        // The contacts window sets no tool tips, and Qt then returns the action's text in their
        // place. The third part is therefore swapped for the first: "Fechar|fechar|Fechar".
        QStringList semDicas = esperadas;
        if (janela == aberta<frmretagenda>())
            for (QString &b : semDicas)
                b = b.section(u'|', 0, 1) + u'|' + b.section(u'|', 0, 0);
        QCOMPARE(botoes, semDicas);
    }
    clicarChave(aberta<frmretagenda>(), QStringLiteral("fechar"));
    // The closed window is deleted by a posted event. No event loop runs here to deliver it, so it
    // is sent by hand before looking for the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!aberta<frmretagenda>());
    QVERIFY(aberta<frmretcompromisso>());
}

void tst_reports::salvarRelatorioDeContatos()
{
    PlataformaFalsa plataforma;
    inserirContato({QStringLiteral("Ana"), QStringLiteral("f")});
    frmretagenda::abrir(RelatorioContatos::Geral);
    const QString txt = caminho(QStringLiteral("contatos.txt"));
    const QString html = caminho(QStringLiteral("contatos.html"));
    // The names are taken in the order of the clicks, text first, and the two answers No keep the
    // files from being opened.
    plataforma.textos << txt << html;
    plataforma.respostas << QMessageBox::No << QMessageBox::No;
    clicarChave(aberta<frmretagenda>(), QStringLiteral("txt"));
    clicarChave(aberta<frmretagenda>(), QStringLiteral("html"));
    QCOMPARE(plataforma.dialogos.size(), 2);
    QCOMPARE(plataforma.dialogos[0].titulo, QStringLiteral("Salvar relatório de contatos em txt"));
    QCOMPARE(plataforma.dialogos[1].titulo, QStringLiteral("Salvar relatório de contatos em html"));
    // The caption in capitals, accents included; the summary's two lines as two lines.
    QVERIFY(Ambiente::lerArquivo(txt).startsWith("RELAT\xD3RIO DE CONTATOS\r\n\r\nExibindo todos os contatos\r\nTotal de contatos: 1\r\n\r\n"
                                "ID  "));
    const QByteArray pagina = Ambiente::lerArquivo(html);
    // The heading comes from the window's title in capitals. \xD3 is "Ó" in Windows-1252, so the
    // accented letter was raised as well.
    QVERIFY(pagina.contains("<title>RELAT\xD3RIO DE CONTATOS</title>\r\n"));
    QVERIFY(pagina.contains("<center><b>RELAT\xD3RIO DE CONTATOS</b>\r\n"));
}

void tst_reports::imprimirRelatorioDeCompromissos()
{
    PlataformaFalsa plataforma;
    // The title has a blank on each side, which the printed line must not have.
    inserirCompromisso(QStringLiteral("2026/12/31"), QStringLiteral(" Hoje "));
    inserirCompromisso(QStringLiteral("2027/01/10"), QStringLiteral("Mês que vem"));
    frmretcompromisso::abrir(RelatorioCompromissos::Geral);
    // In the report windows this button prints directly, without a preview, and so the result is
    // read as printed lines.
    clicarChave(aberta<frmretcompromisso>(), QStringLiteral("imprimir"));
    QVERIFY(plataforma.mensagens.isEmpty());
    const QStringList l = plataforma.linhasImpressas().value(0);
    // The label prints as it reads, its trailing blank included; only the cells are trimmed.
    QCOMPARE(l.mid(0, 5), QStringList({"LISTA DE COMPROMISSO", "", "Mostrando todos os compromissos ",
                                       "Total de compromissos: 2", ""}));
    // The label's two lines put the rule at place 5 and the first row at 6. Five columns and a
    // blank line follow, so the second row starts at 12.
    QCOMPARE(l.mid(6, 6), QStringList({"Data: 31/12/2026", "Hora: 10:00", "Título do compromisso: Hoje",
                                       "Local do compromisso: Escritório", "Estatus: 0 dias", ""}));
    QCOMPARE(l[12], QStringLiteral("Data: 10/01/2027"));
    // The last printed row stays selected, here the second of two.
    QCOMPARE(filho<ListaTabela>(aberta<frmretcompromisso>(), QStringLiteral("lstcompromisso"))->selecionada(), 1);

    plataforma.semImpressoraPadrao = true;
    clicarChave(aberta<frmretcompromisso>(), QStringLiteral("imprimir"));
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
}

// The class with Q_OBJECT is defined in a .cpp, so the code that moc generates for it has to be
// included at the end. Without that the program does not link.
LUMARO_TEST_MAIN(tst_reports)
#include "tst_reports.moc"
