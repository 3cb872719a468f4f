/*
 * Drives the notes window with mouse and key events and compares what it shows with what the
 * anotacoes table holds. A case seeds rows by SQL, opens the window with abrir(), acts through the
 * control helpers and reads the table back, so a save is proved by the database and not by the
 * window. Each case declares a PlataformaFalsa, which supplies the clock, gives the queued answers
 * and records the messages. It has to exist before the window opens, because the month shown at
 * first comes from that clock; cases that leave the clock alone count on it falling in December.
 */
#include "ambiente.h"
#include "plataformafalsa.h"
#include "teclado.h"

#include "conexao.h"
#include "configuracoes.h"
#include "frmanotacoes.h"
#include "janelas.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// These spellings serve twice: as the rows expected in the list, in this order, and as the values
// of mes by which the cases find a row in the table.
const QStringList Meses = {"JANEIRO", "FEVEREIRO", "MARÇO",    "ABRIL",   "MAIO",     "JUNHO",
                           "JULHO",   "AGOSTO",    "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};

// An update and not an insert: it relies on the month's row being there already, and a month
// without one would store nothing.
void guardar(const QString &mes, const QString &texto)
{
    // The values follow the order of the question marks, text first and month second, the reverse
    // of how the two are named in the sentence "where mes = texto".
    Ambiente::executar(QStringLiteral("update anotacoes set texto = ? where mes = ?"), {texto, mes});
}

// Reads past the window, straight from the table. The month is compared as spelled, so a case that
// renames a row asks for it by its new name.
QVariant guardado(const QString &mes)
{
    return Ambiente::ler(QStringLiteral("select texto from anotacoes where mes = ?"), {mes});
}

// The count tells an update from an insert: 12 after a normal save, 11 when a row was deleted
// first and the save did not bring it back.
qint64 linhas()
{
    return Ambiente::ler(QStringLiteral("select count(*) from anotacoes")).toLongLong();
}

} // namespace

// The helpers look inside janela at each call, so abrir() has to run before them, and again after
// a case has closed the window.
class tst_notes : public QObject
{
    Q_OBJECT

    frmanotacoes *janela = nullptr;

    // As the main window opens it: made visible, its load fills it.
    frmanotacoes *abrir()
    {
        janela = mostrar<frmanotacoes>();
        // Keyboard focus needs an active window. A failure here only warns, so that cases driven
        // by the mouse still run and the log explains a later focus failure.
        if (!QTest::qWaitForWindowActive(janela))
            qWarning("the notes window did not become active");
        return janela;
    }
    // Both the widget type and its object name have to match, so renaming a control in the window
    // or changing its class means changing the name or type asked for here.
    template <class T>
    T *controle(const char *nome) const
    {
        return janela->findChild<T *>(QString::fromLatin1(nome));
    }
    QListWidget *lista() const { return controle<QListWidget>("lstsalvos"); }
    QPlainTextEdit *caixa() const { return controle<QPlainTextEdit>("txtanotacao"); }
    QString mes() const { return controle<QLabel>("lblmes")->text(); }
    // Selects a month by a click on its row, the way a user does, so the window's own reaction to
    // the list is what gets tested.
    void clicarMes(const QString &nome)
    {
        const QList<QListWidgetItem *> achados = lista()->findItems(nome, Qt::MatchExactly);
        // A failed check returns from this helper only; the calling case carries on with the month
        // unchanged.
        QCOMPARE(achados.size(), 1);
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not
        // to the list around it.
        QTest::mouseClick(lista()->viewport(), Qt::LeftButton, {}, lista()->visualItemRect(achados.first()).center());
    }
    void salvar() { QTest::mouseClick(controle<QPushButton>("cmdsalvar"), Qt::LeftButton); }
    // Types like a person: the box emptied first, line breaks as Enter.
    void digitar(const QString &texto)
    {
        caixa()->setFocus();
        // Select all and delete go through the keyboard too, so the box sees them as edits. With
        // an empty text, this deletion is the whole edit.
        QTest::keyClick(caixa(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(caixa(), Qt::Key_Delete);
        Teclado::teclar(caixa(), texto);
    }
    // Pastes over the whole text, as a person does with a text copied elsewhere.
    void colar(const QString &texto)
    {
        // The clipboard has to be filled before Ctrl+V. The paste replaces the selection in one
        // step and brings in tabs and no-break spaces as characters, without a key press for each.
        QApplication::clipboard()->setText(texto);
        caixa()->setFocus();
        QTest::keyClick(caixa(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(caixa(), Qt::Key_V, Qt::ControlModifier);
    }

private slots:
    // Qt Test calls this before each data row as well as before each plain case, so no row starts
    // from the text an earlier one saved.
    void init() { Ambiente::limpar(); }
    // A window left with a text it could not save asks on closing; the next case starts without it.
    void cleanup()
    {
        // The case's own PlataformaFalsa was destroyed when the case returned, so a new one is
        // needed to answer the closing question. No discards the text and lets the window go.
        if (frmanotacoes *aberto = aberta<frmanotacoes>()) {
            PlataformaFalsa plataforma;
            plataforma.respostas << QMessageBox::No;
            aberto->close();
        }
    }

    void janelaEControles();
    void abreNoMesAtual_data();
    void abreNoMesAtual();
    void clicarNoMes();
    void trocarDeMesComAlteracoes_data();
    void trocarDeMesComAlteracoes();
    void tituloDaMensagemAoSalvar();
    void textoGuardadoComoDigitado_data();
    void textoGuardadoComoDigitado();
    void mesGuardadoEmMinusculas();
    void mesSemLinha();
    void bancoQueNaoAbre();
    void mesComArquivoEmUso();
    void mesIlegivel();
    void sairComAlteracoes_data();
    void sairComAlteracoes();
};

void tst_notes::janelaEControles()
{
    PlataformaFalsa plataforma;
    abrir();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Anotações e recados"));
    // Without the maximize button and with equal minimum and maximum sizes, the user cannot resize
    // the window.
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    // The integer divisions give 610 and 328, the least width and height accepted.
    QVERIFY(janela->width() >= 9150 / 15 && janela->height() >= 4920 / 15);
    QCOMPARE(controle<QLabel>("Label1")->text(), QStringLiteral("Selecione um mês"));
    QCOMPARE(controle<QLabel>("Label2")->text(), QStringLiteral("Digite suas anotações aqui!"));
    QVERIFY(controle<QLabel>("Label1")->font().bold());
    QCOMPARE(controle<QLabel>("Label2")->buddy(), caixa());
    QCOMPARE(controle<QPushButton>("cmdsalvar")->text(), QStringLiteral("&Salvar Anotação"));
    QCOMPARE(controle<QPushButton>("cmdsalvar")->toolTip(), QStringLiteral("Clique para salvar a anotação"));
    QCOMPARE(controle<QPushButton>("cmdsair")->text(), QStringLiteral("S&air"));
    QCOMPARE(controle<QPushButton>("cmdsair")->toolTip(), QStringLiteral("Clique para sair"));
    QCOMPARE(caixa()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The label is never shown, yet it holds the current month, which is where mes() reads it.
    QVERIFY(controle<QLabel>("lblmes")->isHidden());

    QStringList meses;
    for (int i = 0; i < lista()->count(); ++i)
        meses << lista()->item(i)->text();
    // Comparing whole lists checks the count, the spelling and the order at once.
    QCOMPARE(meses, Meses);
    // Every name fits the list without being cut.
    for (int i = 0; i < lista()->count(); ++i)
        QVERIFY(lista()->visualItemRect(lista()->item(i)).width()
                >= lista()->fontMetrics().horizontalAdvance(lista()->item(i)->text()));
    QVERIFY(plataforma.mensagens.isEmpty());
}

// linha is the upper-case name of the seeded row and rotulo the lower-case label the window gives
// a month taken from the clock. The dates include the last day of a year and the first of a month.
void tst_notes::abreNoMesAtual_data()
{
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("rotulo");
    QTest::newRow("dezembro") << QDate(2026, 12, 31) << "DEZEMBRO" << "dezembro";
    QTest::newRow("março") << QDate(2027, 3, 1) << "MARÇO" << "março";
    QTest::newRow("janeiro") << QDate(2027, 1, 15) << "JANEIRO" << "janeiro";
}

void tst_notes::abreNoMesAtual()
{
    QFETCH(QDate, hoje);
    QFETCH(QString, linha);
    QFETCH(QString, rotulo);
    PlataformaFalsa plataforma;
    plataforma.relogio = QDateTime(hoje, QTime(9, 30));
    // Every month gets a different text, so loading the wrong row shows. With the clock on 1 March
    // 2027 the label has to read "março" and the box "Notas de MARÇO".
    for (const QString &m : Meses)
        guardar(m, QStringLiteral("Notas de ") + m);
    abrir();
    QCOMPARE(mes(), rotulo);
    QCOMPARE(caixa()->toPlainText(), QStringLiteral("Notas de ") + linha);
    // The month on show comes from the date and not from the list, so no row may look chosen.
    QVERIFY(lista()->selectedItems().isEmpty());
    // Moving into the list with the keyboard selects nothing and changes no month.
    QTest::keyClick(caixa(), Qt::Key_Backtab);
    // Confirms that the focus did reach the list; otherwise the two checks below would prove
    // nothing.
    QCOMPARE(QApplication::focusWidget(), lista());
    QVERIFY(lista()->selectedItems().isEmpty());
    QCOMPARE(mes(), rotulo);
}

void tst_notes::clicarNoMes()
{
    PlataformaFalsa plataforma;
    guardar(QStringLiteral("MARÇO"), QStringLiteral("Pagar o IPVA"));
    guardar(QStringLiteral("DEZEMBRO"), QStringLiteral("Comprar presentes"));
    abrir();
    clicarMes(QStringLiteral("MARÇO"));
    // After a click the label takes the list's upper-case spelling. Other cases use this to tell a
    // clicked month from the one opened by date.
    QCOMPARE(mes(), QStringLiteral("MARÇO"));
    QCOMPARE(caixa()->toPlainText(), QStringLiteral("Pagar o IPVA"));
    // A month without text empties the box.
    clicarMes(QStringLiteral("ABRIL"));
    QCOMPARE(mes(), QStringLiteral("ABRIL"));
    QCOMPARE(caixa()->toPlainText(), QString());
    // The keyboard changes month too.
    QTest::keyClick(lista(), Qt::Key_Down);
    // The click left ABRIL as the current row, so one press of Down lands on MAIO.
    QCOMPARE(mes(), QStringLiteral("MAIO"));
    clicarMes(QStringLiteral("DEZEMBRO"));
    QCOMPARE(caixa()->toPlainText(), QStringLiteral("Comprar presentes"));
    // Loading a month's text must not count as an edit, or these changes of month would have asked
    // about saving.
    QVERIFY(plataforma.mensagens.isEmpty());
}

namespace {
// What the question about unsaved changes is answered, and whether the text is then saved, and
// the month (or the window) left.
void respostasAsAlteracoes()
{
    // Columns are added to the table of the data function that is running, so both callers get the
    // same three columns, and their cases must fetch them by these names.
    QTest::addColumn<QMessageBox::StandardButton>("resposta");
    QTest::addColumn<bool>("salva");
    QTest::addColumn<bool>("deixa");
    QTest::newRow("Sim") << QMessageBox::Yes << true << true;
    QTest::newRow("Não") << QMessageBox::No << false << true;
    QTest::newRow("Cancelar") << QMessageBox::Cancel << false << false;
}
} // namespace

void tst_notes::trocarDeMesComAlteracoes_data()
{
    respostasAsAlteracoes();
}

void tst_notes::trocarDeMesComAlteracoes()
{
    QFETCH(QMessageBox::StandardButton, resposta);
    QFETCH(bool, salva);
    QFETCH(bool, deixa);
    PlataformaFalsa plataforma;
    guardar(QStringLiteral("DEZEMBRO"), QStringLiteral("Ceia"));
    abrir();
    // The window already shows December by date; clicking it as well makes the label, and so the
    // question below, say DEZEMBRO in upper case.
    clicarMes(QStringLiteral("DEZEMBRO"));
    digitar(QStringLiteral("Rascunho"));
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    plataforma.respostas << resposta;
    clicarMes(QStringLiteral("JANEIRO"));
    QCOMPARE(plataforma.mensagens.first().texto, QStringLiteral("Deseja salvar as alterações de DEZEMBRO?"));
    QCOMPARE(plataforma.mensagens.first().botoes, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(guardado(QStringLiteral("DEZEMBRO")).toString(), salva ? QStringLiteral("Rascunho") : QStringLiteral("Ceia"));
    QCOMPARE(mes(), deixa ? QStringLiteral("JANEIRO") : QStringLiteral("DEZEMBRO"));
    // On Cancel the click has already landed on JANEIRO, so the list has to go back to DEZEMBRO to
    // agree with the label.
    QCOMPARE(lista()->currentItem()->text(), mes());
    // JANEIRO was given no text, so leaving shows an empty box, while Cancel keeps the draft.
    QCOMPARE(caixa()->toPlainText(), deixa ? QString() : QStringLiteral("Rascunho"));
    // Once answered, the same text is not asked about again.
    plataforma.mensagens.clear();
    // After Cancel the draft is still unsaved and another change would rightly ask again, so this
    // applies to Yes and No only.
    if (deixa) {
        clicarMes(QStringLiteral("FEVEREIRO"));
        QVERIFY(plataforma.mensagens.isEmpty());
    }
}

void tst_notes::tituloDaMensagemAoSalvar()
{
    PlataformaFalsa plataforma;
    abrir();
    digitar(QStringLiteral("Fim de ano"));
    salvar();
    // The count is checked before any index is used; a failure returns here instead of reading
    // past the end of the list.
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("Anotacões salvas com sucesso!"));
    // No month was clicked yet, so the title carries the lower-case name from the clock; after the
    // click below it becomes "Anotações de MARÇO".
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Anotações de dezembro"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Information);
    QCOMPARE(plataforma.mensagens[0].botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(guardado(QStringLiteral("DEZEMBRO")).toString(), QStringLiteral("Fim de ano"));

    clicarMes(QStringLiteral("MARÇO"));
    digitar(QStringLiteral("Carnaval"));
    salvar();
    QCOMPARE(plataforma.mensagens.size(), 2);
    QCOMPARE(plataforma.mensagens[1].titulo, QStringLiteral("Anotações de MARÇO"));
    QCOMPARE(guardado(QStringLiteral("MARÇO")).toString(), QStringLiteral("Carnaval"));
    // Only the month's text changed; no row was added.
    QCOMPARE(guardado(QStringLiteral("DEZEMBRO")).toString(), QStringLiteral("Fim de ano"));
    QCOMPARE(linhas(), 12);
}

// The texts carry what a save could easily alter: spaces at both ends of a line, blank lines,
// closing line breaks, accents, tabs and a no-break space. The last row must replace the old text
// with an empty one.
void tst_notes::textoGuardadoComoDigitado_data()
{
    QTest::addColumn<bool>("colado");
    QTest::addColumn<QString>("texto");
    QTest::newRow("espaços e linhas em branco") << false << "  primeira linha  \n\n   \nsegunda  \n\n";
    QTest::newRow("acentos") << false << "Reunião às 9h: pão, café e maçã";
    QTest::newRow("tabulações coladas") << true << "\tlista:\n\t- item\t1\n";
    QTest::newRow("espaço inseparável colado") << true << QStringLiteral("R$\u00a010,00 ");
    QTest::newRow("tudo apagado") << false << "";
}

void tst_notes::textoGuardadoComoDigitado()
{
    QFETCH(bool, colado);
    QFETCH(QString, texto);
    PlataformaFalsa plataforma;
    // A different text is stored first, so a save that did nothing would leave "antes" and fail,
    // even for the row that erases everything.
    guardar(QStringLiteral("DEZEMBRO"), QStringLiteral("antes"));
    abrir();
    if (colado)
        colar(texto);
    else
        digitar(texto);
    salvar();
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Anotações de dezembro"));
    QCOMPARE(guardado(QStringLiteral("DEZEMBRO")).toString(), texto);

    // Reopened on another month, the saved month shows the text; saved again untouched, it stays.
    janela->close();
    // Waits for the first window to be gone, so that the next abrir() tests a fresh load from the
    // table.
    QTRY_VERIFY(!aberta<frmanotacoes>());
    // The clock moves to February so that December is loaded by a click, after the window has
    // opened on another month.
    plataforma.relogio = QDateTime(QDate(2027, 2, 10), QTime(8, 0));
    abrir();
    QCOMPARE(mes(), QStringLiteral("fevereiro"));
    clicarMes(QStringLiteral("DEZEMBRO"));
    // QPlainTextEdit gives back a no-break space as an ordinary one in toPlainText(), so the
    // expected text is converted in the same way.
    QCOMPARE(caixa()->toPlainText(), QString(texto).replace(QChar::Nbsp, u' '));
    salvar();
    QCOMPARE(guardado(QStringLiteral("DEZEMBRO")).toString(), texto);
}

void tst_notes::mesGuardadoEmMinusculas()
{
    PlataformaFalsa plataforma;
    plataforma.relogio = QDateTime(QDate(2027, 3, 20), QTime(8, 0));
    // Março is the telling month: SQLite's built-in case folding covers ASCII only, so matching
    // "março" with "MARÇO" takes more than its own lower() or NOCASE.
    Ambiente::executar(QStringLiteral("update anotacoes set mes = 'março', texto = 'Imposto' where mes = 'MARÇO'"));
    abrir();
    QCOMPARE(caixa()->toPlainText(), QStringLiteral("Imposto"));
    clicarMes(QStringLiteral("MARÇO"));
    QCOMPARE(caixa()->toPlainText(), QStringLiteral("Imposto"));
    digitar(QStringLiteral("Imposto pago"));
    salvar();
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("Anotacões salvas com sucesso!"));
    // The row is found under its lower-case name after the save, so the text changed and the
    // stored spelling did not.
    QCOMPARE(guardado(QStringLiteral("março")).toString(), QStringLiteral("Imposto pago"));
    QCOMPARE(linhas(), 12);
}

void tst_notes::mesSemLinha()
{
    PlataformaFalsa plataforma;
    // Removes the row the window is about to open on, which leaves 11.
    Ambiente::executar(QStringLiteral("delete from anotacoes where mes = 'DEZEMBRO'"));
    abrir();
    QCOMPARE(mes(), QStringLiteral("dezembro"));
    QCOMPARE(caixa()->toPlainText(), QString());
    digitar(QStringLiteral("Não se perde"));
    salvar();
    // One message in total: opening on the missing row said nothing, and only the save reported
    // it.
    QCOMPARE(plataforma.mensagens.size(), 1);
    const auto &m = plataforma.mensagens[0];
    QVERIFY2(m.texto.startsWith(QStringLiteral("Ocorreu o seguinte erro ao tentar cadastrar os dados: ")),
             qPrintable(m.texto));
    // The error names the month in upper case, although the label on show is in lower case.
    QVERIFY2(m.texto.contains(QStringLiteral("DEZEMBRO")), qPrintable(m.texto));
    QCOMPARE(m.titulo, QStringLiteral("Erro"));
    QCOMPARE(m.icone, QMessageBox::Critical);
    QCOMPARE(m.botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(linhas(), 11);
    // The failed save must leave the typed text in the box, the only place where it still exists.
    QCOMPARE(caixa()->toPlainText(), QStringLiteral("Não se perde"));
}

void tst_notes::bancoQueNaoAbre()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    guardar(QStringLiteral("DEZEMBRO"), QStringLiteral("Guardado"));
    abrir();
    // The path changes only after the window has loaded, so the load succeeds and the save is the
    // first to meet the missing file.
    Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("/mnt/servidor-ausente/dados.mdb"));
    digitar(QStringLiteral("Novo texto"));
    salvar();
    // The connection's own message, then the save's.
    QCOMPARE(plataforma.mensagens.size(), 2);
    QVERIFY(plataforma.mensagens[0].texto.startsWith(
        QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")));
    QVERIFY2(plataforma.mensagens[1].texto.startsWith(
                 QStringLiteral("Ocorreu o seguinte erro ao tentar cadastrar os dados: ")),
             qPrintable(plataforma.mensagens[1].texto));
    QCOMPARE(plataforma.mensagens[1].titulo, QStringLiteral("Erro"));
    QCOMPARE(plataforma.mensagens[1].icone, QMessageBox::Critical);
    // The stored text and the typed one both survive: the failed save neither wrote to the table
    // nor emptied the box.
    QCOMPARE(guardado(QStringLiteral("DEZEMBRO")).toString(), QStringLiteral("Guardado"));
    QCOMPARE(caixa()->toPlainText(), QStringLiteral("Novo texto"));
}

void tst_notes::mesComArquivoEmUso()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    guardar(QStringLiteral("MARÇO"), QStringLiteral("Pagar o IPVA"));
    abrir();
    // The connection stays open: another user then holds the file past the wait.
    const qint64 ms = Ambiente::medirComArquivoTravado([this] { clicarMes(QStringLiteral("MARÇO")); });
    QCOMPARE(plataforma.mensagens.size(), 1);
    // The limit is 1.8 times the wait, multiplied before dividing to keep the integer exact: a
    // wait of 1000 ms allows 1800. A second full wait for the same click would take 2000 and fail.
    QVERIFY2(ms < Ambiente::EsperaTravado * 9 / 5, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    // MARÇO does have a text, so this empty box means a failed read, and saving has to be disabled
    // to keep it from replacing that text.
    QCOMPARE(caixa()->toPlainText(), QString());
    QVERIFY(!controle<QPushButton>("cmdsalvar")->isEnabled());
}

void tst_notes::mesIlegivel()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    guardar(QStringLiteral("MARÇO"), QStringLiteral("Pagar o IPVA"));
    // The notes' page is damaged after this run checked the file at its first opening.
    ConectarBanco();
    // The page's number and size have to be read before the damage is done, while the file can
    // still be queried.
    const qint64 pagina = Ambiente::ler(QStringLiteral("select rootpage from sqlite_master where name = 'anotacoes'")).toLongLong();
    const qint64 tamanho = Ambiente::ler(QStringLiteral("PRAGMA page_size")).toLongLong();
    // SQLite numbers its pages from 1, so page n starts at (n - 1) * size. With root page 5 and
    // pages of 4096 bytes, the damage starts at byte 16384 and covers 4096, leaving the schema on
    // page 1 readable.
    Ambiente::danificar((pagina - 1) * tamanho, tamanho);
    abrir();
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: o banco de dados está danificado."));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(caixa()->toPlainText(), QString());
    // The empty box stands for a text that could not be read: it cannot be saved over it.
    QVERIFY(!controle<QPushButton>("cmdsalvar")->isEnabled());
}

void tst_notes::sairComAlteracoes_data()
{
    respostasAsAlteracoes();
}

void tst_notes::sairComAlteracoes()
{
    QFETCH(QMessageBox::StandardButton, resposta);
    QFETCH(bool, salva);
    QFETCH(bool, deixa);
    PlataformaFalsa plataforma;
    guardar(QStringLiteral("DEZEMBRO"), QStringLiteral("Guardado"));
    abrir();
    digitar(QStringLiteral("Não salvo"));
    plataforma.respostas << resposta;
    QTest::mouseClick(controle<QPushButton>("cmdsair"), Qt::LeftButton);
    // No month was clicked, so the question uses the lower-case name given by the clock.
    QCOMPARE(plataforma.mensagens.first().texto, QStringLiteral("Deseja salvar as alterações de dezembro?"));
    QCOMPARE(guardado(QStringLiteral("DEZEMBRO")).toString(), salva ? QStringLiteral("Não salvo") : QStringLiteral("Guardado"));
    // Cancel has to keep the window and its text. It is then closed with No, so that all three
    // rows reach the last part with no window open.
    if (!deixa) {
        QVERIFY(aberta<frmanotacoes>());
        QCOMPARE(caixa()->toPlainText(), QStringLiteral("Não salvo"));
        plataforma.respostas << QMessageBox::No;
        aberta<frmanotacoes>()->close();
    }
    QTRY_VERIFY(!aberta<frmanotacoes>());
    // Nothing changed: nothing is asked.
    abrir();
    // Drops the earlier question, so that the final check speaks only of this second exit.
    plataforma.mensagens.clear();
    QTest::mouseClick(controle<QPushButton>("cmdsair"), Qt::LeftButton);
    QTRY_VERIFY(!aberta<frmanotacoes>());
    QVERIFY(plataforma.mensagens.isEmpty());
}

// The Q_OBJECT class is declared in this source and not in a header, so the output of moc has to
// be included after it.
LUMARO_TEST_MAIN(tst_notes)
#include "tst_notes.moc"
