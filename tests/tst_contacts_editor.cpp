/*
 * Drives the contact list, the contact editor, the group window and the statistics window through
 * mouse clicks and key presses, then compares the stored rows with what the windows show. The
 * usual path of a test is to insert groups and contacts by SQL, open a window through a helper of
 * the class, act on child widgets found by object name, and read back both the table and the list.
 * A PlataformaFalsa object local to the test records message boxes and dialogs and hands out
 * queued answers, so an answer has to be enqueued before the click that asks for it. Other users
 * and other tools are played by SQL run through Ambiente while a window is open. A slot ending in
 * _data supplies the rows for the slot of the same name without that ending.
 */
#include "ambiente.h"
#include "plataformafalsa.h"

#include "conexao.h"
#include "configuracoes.h"
#include "frmcadcontato.h"
#include "frmcontato.h"
#include "frmestagenda.h"
#include "frmgrupo.h"
#include "importacao.h"
#include "janelas.h"
#include "listatabela.h"
#include "seletordata.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolBar>

#include <sys/stat.h>

namespace {

// Prefix of the editor's save errors; a test appends the cause it expects. The message for a
// missing name does not carry it, so nomeObrigatorio spells its text out in full.
const QString ErroCadastro = QStringLiteral("Ocorreu o seguinte erro ao tentar cadastrar os dados: ");
// Expected when a new group has an empty or blank name. Renaming to blanks shows no message at
// all, see renomearGrupo_data.
const QString GrupoVazio = QStringLiteral("O nome do grupo de contato não pode estar vazio!");
const QString GrupoRepetido =
    QStringLiteral("Já existe um grupo de contato com o nome cadastrado, por favor selecione outro nome!");
// Differs from GrupoRepetido in one word, "digite" for "selecione": adding and renaming report a
// duplicate with separate texts, so the two constants cannot be merged.
const QString GrupoRepetidoRenomear =
    QStringLiteral("Já existe um grupo de contato com o nome cadastrado, por favor digite outro nome!");
// Compared with the filter of each photo dialog in foto, in the form
// "description|pattern;pattern".
const QString FiltroFotos = QStringLiteral("Arquivos de imagens|*.bmp;*.jpg;*.gif;*.jpeg;*.png");

// The lookup asks for QAbstractButton, so the same helper serves push buttons such as cmdok and
// radio buttons such as optcnpj.
void clicar(const QWidget *janela, const char *botao)
{
    QTest::mouseClick(filho<QAbstractButton>(janela, botao), Qt::LeftButton);
}

// Sends one key event per character to the named box, so length limits and key handling apply as
// they do for a person. Nothing is cleared first: text goes in at the cursor, and typing "Recife"
// into a box that holds "Olinda " leaves "Olinda Recife". A test that wants to replace the content
// calls clear() beforehand.
void digitar(const QWidget *janela, const char *caixa, const QString &texto)
{
    QWidget *w = filho<QWidget>(janela, caixa);
    // The date picker is a composite widget; the keys have to reach its inner field, while the
    // tests go on naming the picker itself.
    if (auto *data = qobject_cast<SeletorData *>(w))
        w = data->campo();
    // Accented letters come as text, as a keyboard layout sends them.
    for (const QChar c : texto) {
        // A line break becomes a Return press. In the multi-line notes it starts a new line, but
        // in a one-line box of the editor the same key would save the contact, so texts with "\n"
        // belong in txtadicionais.
        if (c == u'\n')
            QTest::keyClick(w, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Returns what a control shows, whatever its kind, by trying one widget type after another. The
// last step expects a label, so a control of a new kind needs its own branch above it.
QString texto(const QWidget *janela, const char *caixa)
{
    const QWidget *w = filho<QWidget>(janela, caixa);
    if (auto *linha = qobject_cast<const QLineEdit *>(w))
        return linha->text();
    if (auto *notas = qobject_cast<const QPlainTextEdit *>(w))
        return notas->toPlainText();
    // Gives the date as displayed, for example "17/05/1980", whereas the table holds "1980/05/17
    // ".
    if (auto *data = qobject_cast<const SeletorData *>(w))
        return data->texto();
    // The current text may be a group that is not among the items: editarContato reads "Antigo "
    // here while itens() lists just Trabalho and Amigos.
    if (auto *caixaGrupo = qobject_cast<const QComboBox *>(w))
        return caixaGrupo->currentText();
    return filho<QLabel>(janela, caixa)->text();
}

// Reads the flag the window asks for, not the real stacking on screen, so the answer does not
// depend on the window manager.
bool noTopo(const QWidget *janela)
{
    return janela->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// Closed windows go away for good, as they do between two events.
void descartarFechadas()
{
    // deleteLater merely posts a DeferredDelete event, which waits for control to return to the
    // event loop. Sending those events here, for all objects (nullptr), turns a QPointer to a
    // closed window null at once, and checks such as QVERIFY(!janela) depend on that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Writes straight to the table, past the checks of the group window, so a duplicate such as
// "família" after "Família" can be planted. One INSERT runs per name, in list order, and the tests
// expect windows to show the groups in that order.
void inserirGrupos(const QStringList &nomes)
{
    for (const QString &nome : nomes)
        Ambiente::executar(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"), {nome});
}

// The group names as stored, in table order.
QStringList gruposGravados()
{
    // Reads the table and not the window, so comparing the result with coluna() shows whether the
    // list and the database agree. A query that fails gives an empty list, the same as an empty
    // table.
    QSqlQuery q(Ambiente::arquivo());
    q.exec(QStringLiteral("SELECT nome FROM grupo ORDER BY \"código\""));
    QStringList nomes;
    while (q.next())
        nomes << q.value(0).toString();
    return nomes;
}

// Fetches the whole row, so callers pick fields by column name. An unknown code gives an empty
// record whose fields read as empty text; that is why the tests also check contatos() or the
// result of confirmar.
QSqlRecord contatoGravado(qint64 codigo)
{
    QSqlQuery q(Ambiente::arquivo());
    q.prepare(QStringLiteral("SELECT * FROM agenda WHERE \"código\" = ?"));
    q.addBindValue(codigo);
    q.exec();
    // The record is returned by value and stays usable after the query is gone.
    return q.next() ? q.record() : QSqlRecord();
}

// Counts stored rows, which can differ from the rows on screen: in editarContatoRemovido the table
// holds 1 contact while the list still shows 2.
int contatos()
{
    return Ambiente::ler(QStringLiteral("SELECT count(*) FROM agenda")).toInt();
}

// The fixed details end in a blank because that is how the editor saves them ("Recife" is stored
// as "Recife "). nome, grupo and tipo go in exactly as passed, so a caller that wants the stored
// form of a group writes "Amigos " with the blank. The values bind in the order nome, grupo, tipo,
// local, although local stands near the end of the column list.
qint64 inserirContato(const QString &nome, const QString &grupo, const QString &tipo, const QString &local = {})
{
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade,"
                                      " bairro, endereco, tel, tel2, cel, email, site, local, adicionais)"
                                      " VALUES (?, ?, ?, '123.456.789-00 ', '1980/05/17 ', 'Brasil ', 'PE ', 'Olinda ',"
                                      " 'Carmo ', 'Rua do Amparo, 12 ', '53020-000 ', '(81) 3333-4444 ',"
                                      " '(81) 99999-8888 ', 'ana@exemplo.com.br ', 'www.exemplo.com.br ', ?,"
                                      " 'Prefere ligações\npela manhã ')"),
                       {nome, grupo, tipo, local});
    // The highest code is that of the row just inserted, as long as codes rise and nobody else
    // inserts in between. editarContato counts on this too when it finds the previous contact at
    // codigo - 1.
    return Ambiente::ler(QStringLiteral("SELECT max(\"código\") FROM agenda")).toLongLong();
}

// Collects one column from top to bottom in the order shown, so a comparison checks order as well
// as content.
QStringList coluna(const ListaTabela *lista, int indice)
{
    QStringList textos;
    for (int i = 0; i < lista->contagem(); ++i)
        textos << lista->texto(i, indice);
    return textos;
}

// Lists the entries on offer, not the current text; a group the box shows without offering it does
// not appear here.
QStringList itens(const QComboBox *caixa)
{
    QStringList textos;
    for (int i = 0; i < caixa->count(); ++i)
        textos << caixa->itemText(i);
    return textos;
}

// Selects a row by clicking the middle of its first cell. visualRect gives viewport coordinates
// and an item view takes its mouse events on the viewport, so the click has to go there and not to
// the list itself. The row must be in the visible part; the tests use rows 0 to 2.
void clicarLinha(ListaTabela *lista, int linha)
{
    const QRect area = lista->visualRect(lista->model()->index(linha, 0));
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, area.center());
}

// Writes a 40 by 30 picture of a single colour, so that one pixel is enough to tell later which
// photo is on screen. Returning the path lets the call stand inside another call or an
// initializer.
QString salvarFoto(const QString &caminho, const QColor &cor, const char *formato)
{
    QImage imagem(40, 30, QImage::Format_RGB32);
    imagem.fill(cor);
    // Ends the whole run: a QVERIFY in a helper could only leave the helper, and the test would go
    // on without its picture.
    if (!imagem.save(caminho, formato))
        qFatal("cannot write %s", qPrintable(caminho));
    return caminho;
}

// Samples the middle pixel, which keeps the colour of a one-colour picture even when the label
// scales it. An empty label gives an invalid QColor, and editorRecemAberto uses that to check that
// a picture is shown when no photo was chosen.
QColor corDaFoto(const frmcadcontato *editor)
{
    const QImage imagem = filho<QLabel>(editor, "img1")->pixmap().toImage();
    return imagem.isNull() ? QColor() : imagem.pixelColor(imagem.rect().center());
}

} // namespace

// Qt Test runs the private slots as tests and repeats a test for each row of its _data slot. The
// temporary folder belongs to the object and so lives for the whole run: init does not empty it,
// and files written for one row are still there for the next. The helpers above the slots find
// windows by type at each call instead of keeping pointers, since windows close and are deleted
// during a test.
class tst_contacts_editor : public QObject
{
    Q_OBJECT

    QTemporaryDir pasta;

    // Shows the contact list and fills it. It has to come before acionar, editarLinha and
    // lstcontato, which look for an open list.
    frmcontato *abrirLista()
    {
        frmcontato *lista = mostrar<frmcontato>();
        lista->Carregartudo();
        return lista;
    }
    ListaTabela *lstcontato() const { return filho<ListaTabela>(aberta<frmcontato>(), "lstcontato"); }
    // A toolbar button of the contact list, by its key.
    void acionar(const char *chave)
    {
        // Finds the button by the key in its data(), not by its caption, and triggers the action
        // directly without a mouse click.
        for (QAction *botao : filho<QToolBar>(aberta<frmcontato>(), "tbrbarra")->actions())
            if (botao->data().toString() == QLatin1String(chave))
                return botao->trigger();
        // An unknown key stops the run at once, so a renamed button does not pass for one that did
        // nothing.
        qFatal("no toolbar button %s", chave);
    }
    // Opens the editor the way a person does, through the "novo" button of the list. Opening it
    // with mostrar alone would leave the title "Cadastrar" and the caption "Salvar / Editar
    // dados", as editorRecemAberto shows.
    frmcadcontato *novoContato()
    {
        abrirLista();
        acionar("novo");
        return aberta<frmcadcontato>();
    }
    // Needs a list opened earlier by abrirLista. Gives null when no editor opened, and gives the
    // same window as before when one was already open, which editarContatoRemovido checks.
    frmcadcontato *editarLinha(int linha)
    {
        clicarLinha(lstcontato(), linha);
        acionar("editar");
        return aberta<frmcadcontato>();
    }
    // Confirms and reports whether the editor closed itself.
    bool confirmar(frmcadcontato *editor)
    {
        // The QPointer turns null when the window is deleted, which a plain pointer could not
        // show. After a true result the caller's editor pointer is dangling and must not be used
        // again; after false it is still valid, and the tests go on to read its boxes.
        QPointer<frmcadcontato> janela(editor);
        clicar(editor, "cmdok");
        descartarFechadas();
        return !janela;
    }
    // mostrar alone leaves the window at its initial zeros; carregar does the counting.
    // estatisticasAoAbrir checks the state between the two.
    frmestagenda *abrirEstatisticas()
    {
        frmestagenda *janela = mostrar<frmestagenda>();
        janela->carregar();
        return janela;
    }

private slots:
    // Qt Test calls this before each test and again before each data row. Tests that insert or
    // save a first contact and then read contatoGravado(1) rely on starting with an empty table
    // whose first code is 1.
    void init() { Ambiente::limpar(); }

    void fotoImportadaNoEditor()
    {
        // A card's picture, kept by the import where the agenda's other users find it, shows in the editor.
        PlataformaFalsa plataforma;
        // The card is built in memory, with the PNG as base64 on its PHOTO line and CRLF line ends
        // as the vCard format wants.
        QByteArray cartao = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nPHOTO;ENCODING=b;TYPE=PNG:"
                            + Ambiente::lerArquivo(salvarFoto(pasta.filePath(QStringLiteral("cartao.png")), Qt::red, "PNG"))
                                  .toBase64()
                            + "\r\nEND:VCARD\r\n";
        QBuffer entrada(&cartao);
        entrada.open(QIODevice::ReadOnly);
        // No window has been opened yet, so the test connects the database itself before
        // importing.
        ConectarBanco();
        QCOMPARE(importarArquivo(entrada, QString(), pastaFotos()).importados, 1);
        abrirLista();
        // PNG is lossless, so the red can be compared exactly. It travels from the card through
        // the import to the stored contact and from there to the editor's picture.
        QCOMPARE(corDaFoto(editarLinha(0)), QColor(Qt::red));
    }

    // Enter from a one-line box saves, as the confirm button; a text of several lines keeps it; on a
    // button it presses that button; Esc cancels.
    void teclasDoEditor()
    {
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Trabalho")});
        frmcadcontato *editor = novoContato();
        // The notes are on the third page; that page has to be in front before keys are sent to
        // its box.
        filho<QTabWidget>(editor, "XTab1")->setCurrentIndex(2);
        // The "\n" is a real Return press in the notes. If it acted as the confirm button the
        // editor would be closing here, before a name was typed.
        digitar(editor, "txtadicionais", QStringLiteral("linha\noutra"));
        QVERIFY(aberta<frmcadcontato>());
        filho<QTabWidget>(editor, "XTab1")->setCurrentIndex(0);
        digitar(editor, "txtnome", QStringLiteral("Ana"));
        QPointer<frmcadcontato> janela(editor);
        QTest::keyClick(filho<QWidget>(editor, "txtnome"), Qt::Key_Return);
        descartarFechadas();
        QVERIFY(!janela);
        QCOMPARE(contatos(), 1);
        // Compares just the start, because saving adds a blank after the notes.
        QVERIFY(contatoGravado(1).value(QStringLiteral("adicionais")).toString().startsWith(QStringLiteral("linha\noutra")));

        // The first round presses Esc in the name box, the second presses Return on the cancel
        // button. Both must close the editor without saving, so the count stays at the 1 contact
        // saved above. The second round tells a Return that presses the focused button from one
        // that always confirms.
        for (const bool noBotao : {false, true}) {
            editor = novoContato();
            janela = editor;
            digitar(editor, "txtnome", QStringLiteral("Bruno"));
            if (noBotao) {
                filho<QWidget>(editor, "cmdsair")->setFocus();
                QTest::keyClick(filho<QWidget>(editor, "cmdsair"), Qt::Key_Return);
            } else {
                QTest::keyClick(filho<QWidget>(editor, "txtnome"), Qt::Key_Escape);
            }
            descartarFechadas();
            QVERIFY(!janela);
            QCOMPARE(contatos(), 1);
        }
        QVERIFY(plataforma.mensagens.isEmpty());
    }

    void editorRecemAberto()
    {
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Trabalho"), QStringLiteral("Amigos"), QStringLiteral("Família")});

        // Opened directly and not through the list, the editor shows its neutral title and
        // captions. The "novo" button below must then reuse this same window and relabel it, not
        // open a second one.
        frmcadcontato *editor = mostrar<frmcadcontato>();
        QCOMPARE(editor->windowTitle(), QStringLiteral("Cadastrar"));
        QCOMPARE(filho<QPushButton>(editor, "cmdok")->text(), QStringLiteral("Salvar / Editar dados"));
        QCOMPARE(filho<QPushButton>(editor, "cmdsair")->text(), QStringLiteral("&Cancelar"));
        QVERIFY(noTopo(editor));

        abrirLista();
        acionar("novo");
        QCOMPARE(aberta<frmcadcontato>(), editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Cadastrar novo contato"));
        QCOMPARE(filho<QPushButton>(editor, "cmdok")->text(), QStringLiteral("Adicionar contato"));

        const auto *abas = filho<QTabWidget>(editor, "XTab1");
        QCOMPARE(abas->currentIndex(), 0);
        QCOMPARE((QStringList{abas->tabText(0), abas->tabText(1), abas->tabText(2)}),
                 (QStringList{QStringLiteral("Dados pessoais"), QStringLiteral("Dados para contato"),
                              QStringLiteral("Informações adicionais")}));
        // findChildren also reaches the line edits inside composite controls. The one inside
        // cbogrupo is exempt because it shows the first group; the others have to be empty.
        for (const QLineEdit *caixa : editor->findChildren<QLineEdit *>())
            QVERIFY2(caixa->text().isEmpty() || caixa->parent() == filho<QComboBox>(editor, "cbogrupo"),
                     qPrintable(caixa->objectName()));
        QVERIFY(texto(editor, "txtadicionais").isEmpty());
        QVERIFY(texto(editor, "cbonascimento").isEmpty());
        QVERIFY(texto(editor, "lblcodigo").isEmpty());
        QVERIFY(texto(editor, "lbllocal").isEmpty());
        QVERIFY(filho<QRadioButton>(editor, "optcpf")->isChecked());
        QVERIFY(!filho<QRadioButton>(editor, "optcnpj")->isChecked());
        QVERIFY(corDaFoto(editor).isValid());

        // The groups in table order, the first one shown.
        const auto *grupo = filho<QComboBox>(editor, "cbogrupo");
        QCOMPARE(itens(grupo), (QStringList{QStringLiteral("Trabalho"), QStringLiteral("Amigos"),
                                            QStringLiteral("Família")}));
        QCOMPARE(grupo->currentText(), QStringLiteral("Trabalho"));
    }

    // The smallest contact that can be saved, used to pin down how untouched fields are stored.
    void somenteNome()
    {
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Trabalho"), QStringLiteral("Amigos")});
        frmcadcontato *editor = novoContato();
        // The list starts empty, so the single row checked at the end can only come from the save
        // refreshing it; the test does not reload it.
        QCOMPARE(lstcontato()->contagem(), 0);

        digitar(editor, "txtnome", QStringLiteral("Ana"));
        QVERIFY(confirmar(editor));

        QVERIFY(plataforma.mensagens.isEmpty());
        QCOMPARE(contatos(), 1);
        const QSqlRecord linha = contatoGravado(1);
        QCOMPARE(linha.value(QStringLiteral("nome")).toString(), QStringLiteral("Ana"));
        // The group is stored with a blank after it, "Trabalho" becoming "Trabalho ", while the
        // name and the type are stored without one.
        QCOMPARE(linha.value(QStringLiteral("grupo")).toString(), QStringLiteral("Trabalho "));
        QCOMPARE(linha.value(QStringLiteral("tipo")).toString(), QStringLiteral("f"));
        // An empty date is stored as the single blank: empty text plus the blank added on saving.
        // The fields in the loop below follow the same rule.
        QCOMPARE(linha.value(QStringLiteral("nascimento")).toString(), QStringLiteral(" "));
        // Empty text, not NULL: no photo chosen.
        QVERIFY(!linha.isNull(QStringLiteral("local")));
        QCOMPARE(linha.value(QStringLiteral("local")).toString(), QString());
        for (const char *campo : {"cpf", "pais", "estado", "cidade", "bairro", "endereco", "tel", "tel2", "cel",
                                  "email", "site", "adicionais"})
            QCOMPARE(linha.value(QLatin1String(campo)).toString(), QStringLiteral(" "));

        // The list shows the new contact at once.
        QCOMPARE(lstcontato()->contagem(), 1);
        QCOMPARE(lstcontato()->texto(0, 1), QStringLiteral("Ana"));
        QCOMPARE(lstcontato()->texto(0, 2), QStringLiteral("Trabalho "));
    }

    // Each row names the box to type in, the text typed, the column to read and the value expected
    // there.
    void camposGravados_data()
    {
        QTest::addColumn<QByteArray>("caixa");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("gravado");

        // The name loses its outer spaces and gets no blank at the end, unlike the other boxes in
        // this table.
        QTest::newRow("nome sem espaços") << QByteArray("txtnome") << QStringLiteral("  Ana Souza  ")
                                          << QStringLiteral("nome") << QStringLiteral("Ana Souza");
        const struct
        {
            const char *caixa, *coluna, *valor;
        } caixas[] = {
            {"txtcpf", "cpf", "123.456.789-00"},   {"txtpais", "pais", "Brasil"},
            {"txtestado", "estado", "Pernambuco"}, {"txtcidade", "cidade", "Rio de Janeiro"},
            {"txtbairro", "bairro", "Boa Viagem"}, {"txtendereco", "endereco", "Rua da Aurora, 12"},
            {"txttel", "tel", "50050-000"},        {"txttel2", "tel2", "(81) 3222-1111"},
            {"txtcel", "cel", "(81) 98888-7777"},  {"txtemail", "email", "ana@exemplo.com.br"},
            {"txtsite", "site", "www.exemplo.com.br"},
        };
        // Typed with two spaces on each side, stored trimmed plus one blank: "  Brasil  " becomes
        // "Brasil ". The row is named after the box, so a failure points to the field.
        for (const auto &c : caixas)
            QTest::newRow(c.caixa) << QByteArray(c.caixa) << QStringLiteral("  %1  ").arg(QString::fromUtf8(c.valor))
                                   << QString::fromLatin1(c.coluna) << QString::fromUtf8(c.valor) + u' ';
        // Trimming touches only the ends: the line break inside the notes survives.
        QTest::newRow("notas em várias linhas") << QByteArray("txtadicionais") << QStringLiteral("  Ligar cedo\nou à noite  ")
                                                << QStringLiteral("adicionais") << QStringLiteral("Ligar cedo\nou à noite ");
        // 25 digits are typed and the box takes 20, so the first 20 are stored, followed by the
        // usual blank.
        QTest::newRow("CPF além do limite") << QByteArray("txtcpf") << QStringLiteral("1234567890123456789012345")
                                            << QStringLiteral("cpf") << QStringLiteral("12345678901234567890 ");
    }

    void camposGravados()
    {
        QFETCH(QByteArray, caixa);
        QFETCH(QString, digitado);
        QFETCH(QString, coluna);
        QFETCH(QString, gravado);
        PlataformaFalsa plataforma;
        frmcadcontato *editor = novoContato();

        // A contact without a name is refused, so any other box under test needs a name filled in
        // first.
        if (caixa != "txtnome")
            digitar(editor, "txtnome", QStringLiteral("Fulano"));
        // Brings the page with the box to the front before typing. It goes up one level only, so a
        // box on a page has to be a direct child of that page.
        filho<QTabWidget>(editor, "XTab1")->setCurrentWidget(filho<QWidget>(editor, caixa)->parentWidget());
        digitar(editor, caixa, digitado);
        QVERIFY(confirmar(editor));

        QVERIFY(plataforma.mensagens.isEmpty());
        QCOMPARE(contatoGravado(1).value(coluna).toString(), gravado);
    }

    void tipoDoContato_data()
    {
        QTest::addColumn<QByteArray>("opcao");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("pessoa física") << QByteArray("optcpf") << QStringLiteral("f") << QStringLiteral("Pessoa Física");
        QTest::newRow("pessoa jurídica") << QByteArray("optcnpj") << QStringLiteral("j")
                                         << QStringLiteral("Pessoa Jurídica");
    }

    void tipoDoContato()
    {
        QFETCH(QByteArray, opcao);
        QFETCH(QString, gravado);
        QFETCH(QString, mostrado);
        PlataformaFalsa plataforma;
        frmcadcontato *editor = novoContato();

        digitar(editor, "txtnome", QStringLiteral("Padaria Pão Quente"));
        // A new contact starts with optcpf checked. Going to optcnpj first makes the "f" row a
        // real change back, not a click on what was already chosen.
        clicar(editor, "optcnpj");
        clicar(editor, opcao);
        QVERIFY(confirmar(editor));

        QCOMPARE(contatoGravado(1).value(QStringLiteral("tipo")).toString(), gravado);
        // Column 3 of the list shows the type in words, while the table keeps the letter.
        QCOMPARE(lstcontato()->texto(0, 3), mostrado);
    }

    // Dates are typed as digits alone, day first: "17051980" is stored as "1980/05/17 " and listed
    // as "17/05/1980". Rows that are refused leave the last two columns empty because the test
    // does not read them.
    void dataDeNascimento_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<QString>("gravado");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("data") << QStringLiteral("17051980") << true << QStringLiteral("1980/05/17 ")
                              << QStringLiteral("17/05/1980");
        // 2000 was a leap year, being divisible by 400, so this day exists.
        QTest::newRow("29 de fevereiro") << QStringLiteral("29022000") << true << QStringLiteral("2000/02/29 ")
                                         << QStringLiteral("29/02/2000");
        // No date at all is allowed. It is stored as a lone blank, and the list shows that blank.
        QTest::newRow("sem data") << QString() << true << QStringLiteral(" ") << QStringLiteral(" ");
        QTest::newRow("dia que não existe") << QStringLiteral("31022001") << false << QString() << QString();
        QTest::newRow("data pela metade") << QStringLiteral("1705") << false << QString() << QString();
    }

    void dataDeNascimento()
    {
        QFETCH(QString, digitado);
        QFETCH(bool, aceito);
        QFETCH(QString, gravado);
        QFETCH(QString, mostrado);
        PlataformaFalsa plataforma;
        frmcadcontato *editor = novoContato();

        digitar(editor, "txtnome", QStringLiteral("Ana"));
        digitar(editor, "cbonascimento", digitado);
        // confirmar returns true when the editor closed, so its result is compared directly with
        // whether the date should be accepted.
        QCOMPARE(confirmar(editor), aceito);

        if (aceito) {
            QVERIFY(plataforma.mensagens.isEmpty());
            QCOMPARE(contatoGravado(1).value(QStringLiteral("nascimento")).toString(), gravado);
            QCOMPARE(lstcontato()->texto(0, 5), mostrado);
        } else {
            QCOMPARE(plataforma.mensagens.size(), 1);
            // Just the start is compared, since the rest of the message may differ between a day
            // that does not exist and a date left half typed.
            QVERIFY2(plataforma.mensagens[0].texto.startsWith(ErroCadastro + QStringLiteral("a data de nascimento ")),
                     qPrintable(plataforma.mensagens[0].texto));
            QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
            QCOMPARE(contatos(), 0);
            // The editor may still be read here because a refused save leaves it open; in the
            // accepted branch it has already been deleted.
            QCOMPARE(texto(editor, "txtnome"), QStringLiteral("Ana"));
        }
    }

    void nomeObrigatorio_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::newRow("vazio") << QString();
        // Five spaces must count as no name, so the check has to look at the trimmed text.
        QTest::newRow("só espaços") << QStringLiteral("     ");
    }

    void nomeObrigatorio()
    {
        QFETCH(QString, nome);
        PlataformaFalsa plataforma;
        frmcadcontato *editor = novoContato();

        digitar(editor, "txtnome", nome);
        digitar(editor, "txtcpf", QStringLiteral("123"));
        QVERIFY(!confirmar(editor));

        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("O nome do contato é de preenchimento obrigatório!"));
        QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
        QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
        QCOMPARE(plataforma.mensagens[0].botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(contatos(), 0);
        QVERIFY(editor->isVisible());
        // What was typed in another box must survive the refusal, so that the person corrects the
        // name and nothing else.
        QCOMPARE(texto(editor, "txtcpf"), QStringLiteral("123"));
    }

    void cancelarNaoGrava()
    {
        PlataformaFalsa plataforma;
        QPointer<frmcadcontato> editor = novoContato();
        // Typing a name first gives a contact that could be saved, so a count of 0 shows that
        // cancelling dropped it.
        digitar(editor, "txtnome", QStringLiteral("Ana"));
        clicar(editor, "cmdsair");
        descartarFechadas();
        QVERIFY(!editor);
        QCOMPARE(contatos(), 0);
        QVERIFY(plataforma.mensagens.isEmpty());
    }

    // Each row gives the stored type, the radio button it must check and the type expected after
    // saving some other field.
    void editarContato_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QByteArray>("opcao");
        QTest::addColumn<QString>("gravado");
        // The type the person did not change stays as stored.
        QTest::newRow("f") << QStringLiteral("f") << QByteArray("optcpf") << QStringLiteral("f");
        // A capital "F" checks the same button as "f", yet it must not be rewritten in lower case
        // when the type was left alone.
        QTest::newRow("F maiúsculo") << QStringLiteral("F") << QByteArray("optcpf") << QStringLiteral("F");
        QTest::newRow("j") << QStringLiteral("j") << QByteArray("optcnpj") << QStringLiteral("j");
        // An empty type shows as optcnpj and stays empty after the save, so showing a button must
        // not count as choosing it.
        QTest::newRow("vazio") << QString() << QByteArray("optcnpj") << QString();
    }

    void editarContato()
    {
        QFETCH(QString, tipo);
        QFETCH(QByteArray, opcao);
        QFETCH(QString, gravado);
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Trabalho"), QStringLiteral("Amigos")});
        const QString foto = salvarFoto(pasta.filePath(QStringLiteral("ana.png")), Qt::red, "PNG");
        // Bruno is inserted first and so has the lower code, but row 0 is expected to be Ana: the
        // list is ordered by name and not by code. "Antigo " is deliberately missing from the
        // groups inserted above.
        inserirContato(QStringLiteral("Bruno "), QStringLiteral("Amigos "), QStringLiteral("f"));
        const qint64 codigo = inserirContato(QStringLiteral("Ana "), QStringLiteral("Antigo "), tipo, foto);

        abrirLista();
        frmcadcontato *editor = editarLinha(0);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Editar contato"));
        QCOMPARE(filho<QPushButton>(editor, "cmdok")->text(), QStringLiteral("Editar contato"));

        // Every field as stored, trailing blank included; the contact's own group, though no longer listed.
        const QList<std::pair<const char *, QString>> esperados = {
            {"txtnome", QStringLiteral("Ana ")},
            {"txtcpf", QStringLiteral("123.456.789-00 ")},
            {"cbonascimento", QStringLiteral("17/05/1980")},
            {"txtpais", QStringLiteral("Brasil ")},
            {"txtestado", QStringLiteral("PE ")},
            {"txtcidade", QStringLiteral("Olinda ")},
            {"txtbairro", QStringLiteral("Carmo ")},
            {"txtendereco", QStringLiteral("Rua do Amparo, 12 ")},
            {"txttel", QStringLiteral("53020-000 ")},
            {"txttel2", QStringLiteral("(81) 3333-4444 ")},
            {"txtcel", QStringLiteral("(81) 99999-8888 ")},
            {"txtemail", QStringLiteral("ana@exemplo.com.br ")},
            {"txtsite", QStringLiteral("www.exemplo.com.br ")},
            {"txtadicionais", QStringLiteral("Prefere ligações\npela manhã ")},
            {"cbogrupo", QStringLiteral("Antigo ")},
            {"lblcodigo", QString::number(codigo)},
            {"lbllocal", foto},
        };
        for (const auto &[caixa, valor] : esperados)
            QCOMPARE(texto(editor, caixa), valor);
        // The contact's own group is shown as the current text without being added to the choices.
        QCOMPARE(itens(filho<QComboBox>(editor, "cbogrupo")), (QStringList{QStringLiteral("Trabalho"), QStringLiteral("Amigos")}));
        QVERIFY(filho<QRadioButton>(editor, opcao)->isChecked());
        QCOMPARE(corDaFoto(editor), QColor(Qt::red));

        // Typing adds to what the box holds, so it is emptied first. "  Recife " is then stored as
        // "Recife ".
        filho<QLineEdit>(editor, "txtcidade")->clear();
        digitar(editor, "txtcidade", QStringLiteral("  Recife "));
        QVERIFY(confirmar(editor));

        QVERIFY(plataforma.mensagens.isEmpty());
        QCOMPARE(contatos(), 2);
        const QSqlRecord linha = contatoGravado(codigo);
        // Only the city was changed: the name keeps its stored blank.
        QCOMPARE(linha.value(QStringLiteral("nome")).toString(), QStringLiteral("Ana "));
        QCOMPARE(linha.value(QStringLiteral("cidade")).toString(), QStringLiteral("Recife "));
        QCOMPARE(linha.value(QStringLiteral("grupo")).toString(), QStringLiteral("Antigo "));
        QCOMPARE(linha.value(QStringLiteral("tipo")).toString(), gravado);
        QCOMPARE(linha.value(QStringLiteral("nascimento")).toString(), QStringLiteral("1980/05/17 "));
        // The photo path is stored without a blank at the end, both here and for a new contact.
        QCOMPARE(linha.value(QStringLiteral("local")).toString(), foto);
        QCOMPARE(linha.value(QStringLiteral("adicionais")).toString(), QStringLiteral("Prefere ligações\npela manhã "));
        // Bruno was inserted just before Ana, so his code is one lower; his row must not change
        // when hers is saved.
        QCOMPARE(contatoGravado(codigo - 1).value(QStringLiteral("nome")).toString(), QStringLiteral("Bruno "));
        QCOMPARE(lstcontato()->texto(0, 8), QStringLiteral("Recife "));
    }

    void edicaoGravaSoOAlterado_data()
    {
        QTest::addColumn<QByteArray>("caixa");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("gravado");
        // The stored text ends in a blank and the typed text begins with one, so two blanks stand
        // between "manhã" and "Ligar". A further one is added at the end on saving.
        QTest::newRow("só as notas") << QByteArray("txtadicionais") << QStringLiteral(" Ligar cedo.") << "adicionais"
                                     << QStringLiteral("Prefere ligações\npela manhã  Ligar cedo. ");
        QTest::newRow("só o celular") << QByteArray("txtcel") << QStringLiteral("1") << "cel"
                                      << QStringLiteral("(81) 99999-8888 1 ");
    }

    void edicaoGravaSoOAlterado()
    {
        QFETCH(QByteArray, caixa);
        QFETCH(QString, digitado);
        QFETCH(QString, coluna);
        QFETCH(QString, gravado);
        PlataformaFalsa plataforma;
        const qint64 codigo = inserirContato(QStringLiteral("Ana"), QStringLiteral("Amigos "), QStringLiteral("f"));
        // Longer than the box takes: another tool, or an older version, stored it.
        const QString cidade = QString(300, u'c') + u' ';
        Ambiente::executar(QStringLiteral("UPDATE agenda SET cidade = ? WHERE \"código\" = ?"), {cidade, codigo});
        abrirLista();
        frmcadcontato *editor = editarLinha(0);
        // The stored city has 301 characters and the box keeps 150 of them. A save that wrote back
        // each box would cut the city short, so the full value checked below shows that untouched
        // fields are left out of the update.
        QCOMPARE(texto(editor, "txtcidade").size(), 150);

        // Another user changes the phone while this editor is open.
        Ambiente::executar(QStringLiteral("UPDATE agenda SET tel2 = '(81) 2222-1111 ' WHERE \"código\" = ?"), {codigo});
        QWidget *campo = filho<QWidget>(editor, caixa.constData());
        // Focus comes first and the cursor is moved to the end afterwards, because gaining the
        // focus may select the text and typing would then replace it. end(false) also drops such a
        // selection.
        campo->setFocus();
        if (auto *linha = qobject_cast<QLineEdit *>(campo))
            linha->end(false);
        else
            filho<QPlainTextEdit>(editor, caixa.constData())->moveCursor(QTextCursor::End);
        digitar(editor, caixa.constData(), digitado);
        QVERIFY(confirmar(editor));
        QVERIFY(plataforma.mensagens.isEmpty());

        const QSqlRecord linha = contatoGravado(codigo);
        QCOMPARE(linha.value(coluna).toString(), gravado);
        QCOMPARE(linha.value(QStringLiteral("cidade")).toString(), cidade);
        // The editor was opened before this number changed and still shows the old one, so writing
        // back untouched boxes would undo the other user's change.
        QCOMPARE(linha.value(QStringLiteral("tel2")).toString(), QStringLiteral("(81) 2222-1111 "));
        QCOMPARE(linha.value(QStringLiteral("nome")).toString(), QStringLiteral("Ana"));
    }

    void mesmoCampoAlteradoPorDoisUsuarios()
    {
        PlataformaFalsa plataforma;
        const qint64 codigo = inserirContato(QStringLiteral("Ana"), QStringLiteral("Amigos "), QStringLiteral("f"));
        abrirLista();
        frmcadcontato *editor = editarLinha(0);
        // Runs after the editor has read the row, so the box still shows "Olinda " when the person
        // replaces it.
        Ambiente::executar(QStringLiteral("UPDATE agenda SET cidade = 'Caruaru ' WHERE \"código\" = ?"), {codigo});
        filho<QLineEdit>(editor, "txtcidade")->clear();
        digitar(editor, "txtcidade", QStringLiteral("Recife"));
        QVERIFY(confirmar(editor));
        // The later save wins where both changed the same field.
        QCOMPARE(contatoGravado(codigo).value(QStringLiteral("cidade")).toString(), QStringLiteral("Recife "));
    }

    void editarContatoRemovido()
    {
        PlataformaFalsa plataforma;
        const qint64 ana = inserirContato(QStringLiteral("Ana"), QStringLiteral("Amigos "), QStringLiteral("f"));
        const qint64 bruno = inserirContato(QStringLiteral("Bruno"), QStringLiteral("Amigos "), QStringLiteral("f"));
        abrirLista();
        frmcadcontato *editor = editarLinha(0);
        QCOMPARE(texto(editor, "txtnome"), QStringLiteral("Ana"));

        // Another user removes Bruno; editing him must not write over Ana, still on screen.
        Ambiente::executar(QStringLiteral("DELETE FROM agenda WHERE \"código\" = ?"), {bruno});
        // The list was not reloaded after the DELETE, so row 1 is still Bruno. The same window is
        // used again and now carries his code, although the row itself can no longer be read.
        QCOMPARE(editarLinha(1), editor);
        QCOMPARE(texto(editor, "lblcodigo"), QString::number(bruno));
        digitar(editor, "txtcidade", QStringLiteral("Recife"));

        // Starts as true so that the check further down also fails if no message appeared and the
        // callback never ran.
        bool noTopoComMensagem = true;
        // Called while a message is on display. It captures locals by reference, so it must not be
        // called after this test ends.
        plataforma.aoMostrarMensagem = [&](const PlataformaFalsa::Mensagem &) { noTopoComMensagem = noTopo(editor); };
        QVERIFY(!confirmar(editor));

        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(plataforma.mensagens[0].texto, ErroCadastro + QStringLiteral("o contato não existe mais no banco de dados."));
        QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
        QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
        // The editor steps down while the message shows, as a window kept on top could cover it,
        // and takes its place again afterwards.
        QVERIFY(!noTopoComMensagem);
        QVERIFY(noTopo(editor));
        // Typing added "Recife" to the "Olinda " already in the box, and the failed save kept the
        // result.
        QCOMPARE(texto(editor, "txtcidade"), QStringLiteral("Olinda Recife"));
        QCOMPARE(contatos(), 1);
        QCOMPARE(contatoGravado(ana).value(QStringLiteral("cidade")).toString(), QStringLiteral("Olinda "));
        // The list was not reloaded: it still shows the removed contact.
        QCOMPARE(lstcontato()->contagem(), 2);
    }

    void editarContatoIlegivel()
    {
        SOMENTE_NO_ARQUIVO("a database file's own");
        PlataformaFalsa plataforma;
        const qint64 codigo = inserirContato(QStringLiteral("Ana"), QStringLiteral("Amigos "), QStringLiteral("f"));
        // A shorter wait makes the read of the locked file give up soon.
        Banco::definirEspera(100);
        // The wait is shared state, so it must go back to 5000 on every way out. A failing
        // QCOMPARE returns from the test early, and the guard covers that case as well.
        auto esperaNormal = qScopeGuard([] { Banco::definirEspera(5000); });
        abrirLista();
        // Taken before the lock so that the whole row can be compared afterwards, field by field.
        const QSqlRecord antes = contatoGravado(codigo);

        // Another user holds the file past the wait: the row cannot be read, which says nothing of it.
        Ambiente::comArquivoTravado([this] {
            clicarLinha(lstcontato(), 0);
            acionar("editar");
        });

        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(plataforma.mensagens[0].texto,
                 QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: o banco de dados está em uso por "
                                "outro usuário; tente novamente."));
        QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
        QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
        // No editor whose save would blank the fields it never read.
        QVERIFY(!aberta<frmcadcontato>());
        QCOMPARE(contatoGravado(codigo), antes);

        // Once the lock passes, the editor opens on the whole row.
        frmcadcontato *editor = editarLinha(0);
        QVERIFY(editor);
        QCOMPARE(texto(editor, "txtcidade"), QStringLiteral("Olinda "));
    }

    void falhaAoGravarMantemJanela()
    {
        SOMENTE_NO_ARQUIVO("a database file's own");
        PlataformaFalsa plataforma;
        const QString foto = salvarFoto(pasta.filePath(QStringLiteral("foto falha.png")), Qt::blue, "PNG");
        frmcadcontato *editor = novoContato();
        digitar(editor, "txtnome", QStringLiteral("Ana"));
        // The answer for the file dialog that the click on the picture is about to open.
        plataforma.textos.enqueue(foto);
        QTest::mouseClick(filho<QLabel>(editor, "img1"), Qt::LeftButton);

        // "+" takes the editor down; the error message of the save below puts it back on top.
        clicar(editor, "cmdgrupo");
        QVERIFY(!noTopo(editor));

        // The network database is out of reach at the moment of saving.
        Configuracoes::gravar(Configuracoes::RedeLocal, pasta.filePath(QStringLiteral("rede/dados.mdb")));
        bool noTopoComMensagem = true;
        plataforma.aoMostrarMensagem = [&](const PlataformaFalsa::Mensagem &m) {
            // Two messages are expected: one for the database that cannot be opened and then the
            // editor's own. The stacking is recorded for the second, recognised by its prefix.
            if (m.texto.startsWith(ErroCadastro))
                noTopoComMensagem = noTopo(editor);
        };
        QVERIFY(!confirmar(editor));

        QCOMPARE(plataforma.mensagens.size(), 2);
        QVERIFY(plataforma.mensagens[0].texto.startsWith(QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")));
        QCOMPARE(plataforma.mensagens[1].texto,
                 ErroCadastro + QStringLiteral("o arquivo %1 não foi encontrado.").arg(pasta.filePath(QStringLiteral("rede/dados.mdb"))));
        QVERIFY(!noTopoComMensagem);
        QVERIFY(noTopo(editor));
        QCOMPARE(texto(editor, "txtnome"), QStringLiteral("Ana"));
        QCOMPARE(texto(editor, "lbllocal"), foto);
        QCOMPARE(corDaFoto(editor), QColor(Qt::blue));
        // Nothing was saved, so the list must still be empty.
        QCOMPARE(lstcontato()->contagem(), 0);

        // The settings now point at the local database: pressing the button again saves.
        QVERIFY(confirmar(editor));
        // Still the two messages from the first attempt: the retry must add none.
        QCOMPARE(plataforma.mensagens.size(), 2);
        QCOMPARE(contatos(), 1);
        QCOMPARE(contatoGravado(1).value(QStringLiteral("local")).toString(), foto);
        QCOMPARE(lstcontato()->contagem(), 1);
    }

    void salvarComOArquivoOcupado()
    {
        SOMENTE_NO_ARQUIVO("a database file's own");
        PlataformaFalsa plataforma;
        // As in editarContatoIlegivel, a short wait for the locked file, undone by the guard on
        // the next line.
        Banco::definirEspera(100);
        auto esperaNormal = qScopeGuard([] { Banco::definirEspera(5000); });
        frmcadcontato *editor = novoContato();
        digitar(editor, "txtnome", QStringLiteral("Ana"));
        digitar(editor, "txtcidade", QStringLiteral("Recife"));

        // Another user holds the file past the wait while this one saves.
        bool noTopoComMensagem = true;
        plataforma.aoMostrarMensagem = [&](const PlataformaFalsa::Mensagem &) { noTopoComMensagem = noTopo(editor); };
        // The lock is held only while the callback runs, so the whole confirmation happens inside
        // it and its result is carried out through this variable.
        bool fechou = false;
        Ambiente::comArquivoTravado([&] { fechou = confirmar(editor); });

        // One box, the editor's own, with the real cause; what was typed stays for the retry.
        QVERIFY(!fechou);
        // A locked file gives one box here, whereas the missing file in falhaAoGravarMantemJanela
        // gives two.
        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(plataforma.mensagens[0].texto,
                 ErroCadastro + QStringLiteral("o banco de dados está em uso por outro usuário; tente novamente."));
        QVERIFY(!noTopoComMensagem);
        QCOMPARE(texto(editor, "txtnome"), QStringLiteral("Ana"));
        QCOMPARE(texto(editor, "txtcidade"), QStringLiteral("Recife"));
        // The settings still name the same file: the retry saves there.
        QVERIFY(confirmar(editor));
        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(contatoGravado(1).value(QStringLiteral("cidade")).toString(), QStringLiteral("Recife "));
    }

    // Each row offers a second file after a red photo has been accepted: the file, whether the
    // dialog is opened with the Space key, and whether the new picture must replace the red one.
    void foto_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<bool>("teclado");
        QTest::addColumn<bool>("trocou");
        QTest::newRow("outra foto") << QStringLiteral("Minhas fotos/azul.jpg") << false << true;
        QTest::newRow("outra foto pelo teclado") << QStringLiteral("Minhas fotos/azul.jpeg") << true << true;
        // An empty name stands for a dialog closed without a choice.
        QTest::newRow("diálogo cancelado") << QString() << false << false;
        QTest::newRow("arquivo que não é imagem") << QStringLiteral("Minhas fotos/texto.png") << false << false;
        QTest::newRow("arquivo que sumiu") << QStringLiteral("Minhas fotos/sumiu.png") << false << false;
        QTest::newRow("fila") << QStringLiteral("Minhas fotos/fila.png") << false << false;
        QTest::newRow("dispositivo") << QStringLiteral("/dev/zero") << false << false;
        QTest::newRow("pasta") << QStringLiteral("Minhas fotos") << false << false;
        QTest::newRow("grande demais") << QStringLiteral("Minhas fotos/enorme.png") << false << false;
    }

    void foto()
    {
        QFETCH(QString, arquivo);
        QFETCH(bool, teclado);
        QFETCH(bool, trocou);
        PlataformaFalsa plataforma;
        QDir(pasta.path()).mkpath(QStringLiteral("Minhas fotos"));
        // This photo is chosen first in each row. When the second choice is refused, the red
        // picture and its path must both still be there.
        const QString vermelha = salvarFoto(pasta.filePath(QStringLiteral("Minhas fotos/vermelha.png")), Qt::red, "PNG");
        salvarFoto(pasta.filePath(QStringLiteral("Minhas fotos/azul.jpg")), Qt::blue, "JPG");
        salvarFoto(pasta.filePath(QStringLiteral("Minhas fotos/azul.jpeg")), Qt::blue, "JPG");
        QFile naoImagem(pasta.filePath(QStringLiteral("Minhas fotos/texto.png")));
        QVERIFY(naoImagem.open(QIODevice::WriteOnly));
        naoImagem.write("não sou uma imagem");
        naoImagem.close();
        // Reading a pipe waits for a writer that never comes.
        const QString fila = pasta.filePath(QStringLiteral("Minhas fotos/fila.png"));
        // The folder outlasts a row, so the pipe made for the previous row is still there, and
        // mkfifo fails when the name already exists.
        QFile::remove(fila);
        QCOMPARE(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
        // A real picture followed by 80 MB of nothing, which costs no disk.
        QFile enorme(salvarFoto(pasta.filePath(QStringLiteral("Minhas fotos/enorme.png")), Qt::blue, "PNG"));
        // Growing the file leaves its first bytes alone, so the picture could still be decoded; it
        // is the size that must get it refused.
        QVERIFY(enorme.resize(80 * 1024 * 1024));
        const QString escolhido = arquivo.isEmpty() ? QString() : pasta.filePath(arquivo);

        frmcadcontato *editor = novoContato();
        digitar(editor, "txtnome", QStringLiteral("Ana"));
        QLabel *img1 = filho<QLabel>(editor, "img1");
        plataforma.textos.enqueue(vermelha);
        QTest::mouseClick(img1, Qt::LeftButton);
        QCOMPARE(corDaFoto(editor), QColor(Qt::red));

        plataforma.textos.enqueue(escolhido);
        if (teclado)
            QTest::keyClick(img1, Qt::Key_Space);
        else
            QTest::mouseClick(img1, Qt::LeftButton);

        // One dialog for the red photo and one for the second choice. The dialog opens even in the
        // rows whose choice is then refused.
        QCOMPARE(plataforma.dialogos.size(), 2);
        for (const PlataformaFalsa::Dialogo &d : plataforma.dialogos) {
            QCOMPARE(d.tipo, QStringLiteral("abrir"));
            QCOMPARE(d.titulo, QStringLiteral("Carregar imagem do contato"));
            QCOMPARE(d.texto, FiltroFotos);
            QCOMPARE(d.proposto, QString());
        }
        const QString esperado = trocou ? escolhido : vermelha;
        QCOMPARE(texto(editor, "lbllocal"), esperado);
        const QColor cor = corDaFoto(editor);
        // JPEG is lossy, so the blue is checked by range, above 200 with little red. The red photo
        // is a PNG and has to match exactly.
        QVERIFY2(trocou ? cor.blue() > 200 && cor.red() < 50 : cor == QColor(Qt::red), qPrintable(cor.name()));

        QVERIFY(confirmar(editor));
        QCOMPARE(contatoGravado(1).value(QStringLiteral("local")).toString(), esperado);
        // A file that cannot serve as a photo is passed over without a message, and the contact is
        // still saved with the earlier one.
        QVERIFY(plataforma.mensagens.isEmpty());
    }

    void sempreNoTopo()
    {
        PlataformaFalsa plataforma;
        frmcadcontato *editor = novoContato();
        // Focus events reach only an active window, and the editor's place on top follows the
        // focus, so the test waits for activation before moving it.
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QVERIFY(noTopo(editor));
        auto *nascimento = filho<SeletorData>(editor, "cbonascimento");
        auto *nome = filho<QLineEdit>(editor, "txtnome");

        // While the date picker has the focus the editor gives up its place on top, and it takes
        // it back when the focus leaves. The focus given to the picker lands on its inner field.
        nascimento->setFocus(Qt::TabFocusReason);
        QVERIFY(nascimento->campo()->hasFocus());
        QVERIFY(!noTopo(editor));
        nome->setFocus(Qt::TabFocusReason);
        QVERIFY(noTopo(editor));

        // "+" opens the groups above the editor, which stays down until the picker next loses the focus.
        clicar(editor, "cmdgrupo");
        frmgrupo *grupos = aberta<frmgrupo>();
        QVERIFY(grupos && grupos->isVisible());
        QVERIFY(!noTopo(editor));
        // The group window took the activation, so the editor has to be active again before its
        // boxes can gain the focus.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        nome->setFocus(Qt::TabFocusReason);
        QVERIFY(!noTopo(editor));
        // Entering and leaving the picker is what restores the place on top; moving to the name
        // box alone did not.
        nascimento->setFocus(Qt::TabFocusReason);
        nome->setFocus(Qt::TabFocusReason);
        QVERIFY(noTopo(editor));
    }

    void ordemDeTabulacao()
    {
        PlataformaFalsa plataforma;
        frmcadcontato *editor = novoContato();
        QVERIFY(QTest::qWaitForWindowActive(editor));
        QCOMPARE(QApplication::focusWidget(), filho<QWidget>(editor, "txtnome"));

        // The round starts at txtnome and ends there after ten Tab presses, which shows that the
        // chain closes. optcnpj is missing because Tab stops only at the checked button of an
        // exclusive set, and optcpf is the one checked in a new contact.
        const QStringList esperada = {QStringLiteral("cbogrupo"), QStringLiteral("cmdgrupo"),
                                      QStringLiteral("cbonascimento"), QStringLiteral("optcpf"),
                                      QStringLiteral("txtcpf"), QStringLiteral("cmdok"), QStringLiteral("cmdsair"),
                                      QStringLiteral("img1"), QStringLiteral("XTab1"), QStringLiteral("txtnome")};
        QStringList visitados;
        for (qsizetype i = 0; i < esperada.size(); ++i) {
            // The key goes to whichever widget has the focus now, so each press continues from
            // where the last one landed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // The inner, unnamed part of a control (the picker's field, the tab bar) stands for it.
            QWidget *foco = QApplication::focusWidget();
            // Climbs to the nearest parent with a name of its own. Names starting with "qt_"
            // belong to Qt's internal parts, such as the tab bar inside XTab1.
            while (foco->objectName().isEmpty() || foco->objectName().startsWith(QLatin1String("qt_")))
                foco = foco->parentWidget();
            visitados << foco->objectName();
        }
        QCOMPARE(visitados, esperada);
    }

    // The columns are the groups already stored, the name typed, whether Return replaces the click
    // on the button, the message expected (empty for success) and the groups left at the end.
    void cadastrarGrupo_data()
    {
        QTest::addColumn<QStringList>("existentes");
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QStringList>("grupos");

        QTest::newRow("novo, sem os espaços") << QStringList{QStringLiteral("Família")} << QStringLiteral("  Amigos  ")
                                              << false << QString()
                                              << QStringList{QStringLiteral("Família"), QStringLiteral("Amigos")};
        QTest::newRow("novo com Enter") << QStringList() << QStringLiteral("Trabalho") << true << QString()
                                        << QStringList{QStringLiteral("Trabalho")};
        QTest::newRow("vazio") << QStringList() << QString() << false << GrupoVazio << QStringList();
        QTest::newRow("só espaços") << QStringList{QStringLiteral("Família")} << QStringLiteral("   ") << false
                                    << GrupoVazio << QStringList{QStringLiteral("Família")};
        // The comparison has to fold accented letters too: "FAMÍLIA" is the same group as
        // "Família", although Í is outside ASCII.
        QTest::newRow("repetido em maiúsculas acentuadas")
            << QStringList{QStringLiteral("Família")} << QStringLiteral("FAMÍLIA") << false << GrupoRepetido
            << QStringList{QStringLiteral("Família")};
        // Trimming comes before the comparison, so " trabalho " collides with "Trabalho".
        QTest::newRow("repetido com espaços") << QStringList{QStringLiteral("Trabalho")} << QStringLiteral(" trabalho ")
                                              << true << GrupoRepetido << QStringList{QStringLiteral("Trabalho")};
    }

    void cadastrarGrupo()
    {
        QFETCH(QStringList, existentes);
        QFETCH(QString, digitado);
        QFETCH(bool, enter);
        QFETCH(QString, mensagem);
        QFETCH(QStringList, grupos);
        PlataformaFalsa plataforma;
        inserirGrupos(existentes);

        frmgrupo *janela = mostrar<frmgrupo>();
        QCOMPARE(janela->windowTitle(), QStringLiteral("Controle de grupo de contato"));
        const auto *lista = filho<ListaTabela>(janela, "lstgrupo");
        // The window fills its list when it opens, without a call from the test.
        QCOMPARE(coluna(lista, 0), existentes);

        digitar(janela, "txtnome", digitado);
        if (enter)
            QTest::keyClick(filho<QLineEdit>(janela, "txtnome"), Qt::Key_Return);
        else
            clicar(janela, "cmdcad");

        QCOMPARE(gruposGravados(), grupos);
        QCOMPARE(coluna(lista, 0), grupos);
        if (mensagem.isEmpty()) {
            QVERIFY(plataforma.mensagens.isEmpty());
            // A group that was added empties the box for the next one; a refused name stays
            // exactly as typed, outer spaces included, so that it can be corrected.
            QCOMPARE(texto(janela, "txtnome"), QString());
        } else {
            QCOMPARE(plataforma.mensagens.size(), 1);
            QCOMPARE(plataforma.mensagens[0].texto, mensagem);
            QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
            QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Warning);
            QCOMPARE(texto(janela, "txtnome"), digitado);
        }
    }

    // The columns are the row to rename, the answer given to the input dialog, the message
    // expected and the groups left at the end. Row 0 is Família and row 1 is Trabalho.
    void renomearGrupo_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("resposta");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QStringList>("grupos");
        const QString familia = QStringLiteral("Família");
        const QString trabalho = QStringLiteral("Trabalho");

        QTest::newRow("novo nome, sem os espaços") << 1 << QStringLiteral("  Serviço  ") << QString()
                                                   << QStringList{familia, QStringLiteral("Serviço")};
        // A group does not collide with itself: "FAMÍLIA" matches only the row being renamed, so
        // the change of case goes through.
        QTest::newRow("só a caixa das letras") << 0 << QStringLiteral("FAMÍLIA") << QString()
                                               << QStringList{QStringLiteral("FAMÍLIA"), trabalho};
        QTest::newRow("o mesmo nome") << 0 << familia << QString() << QStringList{familia, trabalho};
        // The same letters given to the other row do collide, because "família" is already the
        // name of row 0.
        QTest::newRow("nome de outro grupo") << 1 << QStringLiteral("família") << GrupoRepetidoRenomear
                                             << QStringList{familia, trabalho};
        // An empty answer stands for a cancelled dialog. An answer of blanks, in the next row, has
        // the same result: no change and no message.
        QTest::newRow("cancelado") << 1 << QString() << QString() << QStringList{familia, trabalho};
        QTest::newRow("só espaços") << 1 << QStringLiteral("   ") << QString() << QStringList{familia, trabalho};
    }

    void renomearGrupo()
    {
        QFETCH(int, linha);
        QFETCH(QString, resposta);
        QFETCH(QString, mensagem);
        QFETCH(QStringList, grupos);
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família"), QStringLiteral("Trabalho")});
        const qint64 contato = inserirContato(QStringLiteral("Ana"), QStringLiteral("Trabalho "), QStringLiteral("f"));

        frmgrupo *janela = mostrar<frmgrupo>();
        auto *lista = filho<ListaTabela>(janela, "lstgrupo");
        clicarLinha(lista, linha);
        // Read before the rename, because the list shows the new name afterwards and the dialog
        // must have proposed the old one.
        const QString antigo = lista->texto(linha, 0);
        plataforma.textos.enqueue(resposta);
        clicar(janela, "cmdeditar");

        QCOMPARE(plataforma.dialogos.size(), 1);
        QCOMPARE(plataforma.dialogos[0].tipo, QStringLiteral("entrada"));
        QCOMPARE(plataforma.dialogos[0].texto, QStringLiteral("Digite o novo nome para este grupo de contato"));
        QCOMPARE(plataforma.dialogos[0].titulo, QStringLiteral("Editar grupo de contato"));
        QCOMPARE(plataforma.dialogos[0].proposto, antigo);
        QCOMPARE(gruposGravados(), grupos);
        QCOMPARE(coluna(lista, 0), grupos);
        if (mensagem.isEmpty()) {
            QVERIFY(plataforma.mensagens.isEmpty());
        } else {
            QCOMPARE(plataforma.mensagens.size(), 1);
            QCOMPARE(plataforma.mensagens[0].texto, mensagem);
            QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
            QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Warning);
        }
        // The contacts keep the name they were saved with.
        QCOMPARE(contatoGravado(contato).value(QStringLiteral("grupo")).toString(), QStringLiteral("Trabalho "));
    }

    void renomearGrupoRemovidoPorOutro()
    {
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família"), QStringLiteral("Trabalho")});
        frmgrupo *janela = mostrar<frmgrupo>();
        // The window has already loaded its list, so row 1 still shows Trabalho although the table
        // no longer has it.
        Ambiente::executar(QStringLiteral("DELETE FROM grupo WHERE nome = 'Trabalho'"));
        clicarLinha(filho<ListaTabela>(janela, "lstgrupo"), 1);
        plataforma.textos.enqueue(QStringLiteral("Serviço"));
        clicar(janela, "cmdeditar");

        QCOMPARE(plataforma.mensagens.size(), 1);
        // With no row left to rename, the text expected is the one used for a duplicate name. The
        // new name must not be inserted either.
        QCOMPARE(plataforma.mensagens[0].texto, GrupoRepetidoRenomear);
        QCOMPARE(gruposGravados(), QStringList{QStringLiteral("Família")});
    }

    void removerGrupo_data()
    {
        // The button travels through the data table as an int and is turned back into a
        // StandardButton when it is queued.
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QStringList>("grupos");
        QTest::newRow("sim") << int(QMessageBox::Yes) << QStringList{QStringLiteral("Família")};
        QTest::newRow("não") << int(QMessageBox::No)
                             << QStringList{QStringLiteral("Família"), QStringLiteral("Trabalho")};
    }

    void removerGrupo()
    {
        QFETCH(int, resposta);
        QFETCH(QStringList, grupos);
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família"), QStringLiteral("Trabalho")});
        const qint64 contato = inserirContato(QStringLiteral("Ana"), QStringLiteral("Trabalho "), QStringLiteral("f"));

        frmgrupo *janela = mostrar<frmgrupo>();
        auto *lista = filho<ListaTabela>(janela, "lstgrupo");
        clicarLinha(lista, 1);
        // Queued before the click, because the question is asked while the click is being handled.
        plataforma.respostas.enqueue(QMessageBox::StandardButton(resposta));
        clicar(janela, "cmdremover");

        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(plataforma.mensagens[0].texto,
                 QStringLiteral("Tem certeza que deseja remover o grupo de contato Trabalho do banco de dados?"));
        QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Remover"));
        QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Question);
        QCOMPARE(plataforma.mensagens[0].botoes, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(gruposGravados(), grupos);
        QCOMPARE(coluna(lista, 0), grupos);
        // The contact keeps its group text whichever answer was given: a contact stores the name
        // itself, so removing the group does not touch it.
        QCOMPARE(contatoGravado(contato).value(QStringLiteral("grupo")).toString(), QStringLiteral("Trabalho "));
    }

    void grupoRepetidoPorOutraFerramenta_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("novoNome"); // empty: remove the group
        QTest::addColumn<QStringList>("grupos");
        QTest::addColumn<bool>("versao2"); // the file is of version 2, upgraded when the window opens
        // Each case runs twice, with the file as it is and with the file taken back to version 2;
        // the suffix keeps the row names apart.
        for (const bool versao2 : {false, true}) {
            const char *sufixo = versao2 ? ", arquivo da versão 2" : "";
            QTest::addRow("remover a cópia%s", sufixo) << 1 << QString() << QStringList{QStringLiteral("Família")}
                                                       << versao2;
            // Removing row 0 must leave "família". A removal that matched names without regard to
            // case could take the wrong row or both.
            QTest::addRow("remover o original%s", sufixo) << 0 << QString() << QStringList{QStringLiteral("família")}
                                                          << versao2;
            QTest::addRow("renomear a cópia%s", sufixo)
                << 1 << QStringLiteral("Parentes") << QStringList{QStringLiteral("Família"), QStringLiteral("Parentes")}
                << versao2;
        }
    }

    void grupoRepetidoPorOutraFerramenta()
    {
        QFETCH(int, linha);
        QFETCH(QString, novoNome);
        QFETCH(QStringList, grupos);
        QFETCH(bool, versao2);
        // Just the version 2 rows need this, since they rework the local database file by its
        // path.
        if (versao2)
            SOMENTE_NO_ARQUIVO("a database file's own");
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família")});
        // Connects while there is a single Família, so the second spelling reaches a database that
        // has already been opened once.
        ConectarBanco();
        // Another tool adds the same name in other letters: it keeps no key.
        inserirGrupos({QStringLiteral("família")});
        if (versao2) {
            // Both the program's connection and the one of Ambiente are closed before the file is
            // rewritten. The window opened below then has to open and upgrade a file that already
            // holds both spellings.
            Banco::fechar();
            Ambiente::fecharArquivo();
            Ambiente::rebaixarParaVersao2(Banco::caminhoLocal());
        }

        frmgrupo *janela = mostrar<frmgrupo>();
        auto *lista = filho<ListaTabela>(janela, "lstgrupo");
        QCOMPARE(coluna(lista, 0), QStringList({QStringLiteral("Família"), QStringLiteral("família")}));
        clicarLinha(lista, linha);
        // An empty new name selects the removal, which needs a Yes; any other value is the answer
        // to the rename dialog.
        if (novoNome.isEmpty()) {
            plataforma.respostas.enqueue(QMessageBox::Yes);
            clicar(janela, "cmdremover");
        } else {
            plataforma.textos.enqueue(novoNome);
            clicar(janela, "cmdeditar");
        }
        // The row chosen is the row changed.
        QCOMPARE(gruposGravados(), grupos);
        QCOMPARE(coluna(lista, 0), grupos);
    }

    void gruposSemNenhum()
    {
        PlataformaFalsa plataforma;
        frmgrupo *janela = mostrar<frmgrupo>();
        QCOMPARE(filho<ListaTabela>(janela, "lstgrupo")->contagem(), 0);
        // With no row to act on, both buttons must do nothing: no question, no input dialog and no
        // error.
        clicar(janela, "cmdeditar");
        clicar(janela, "cmdremover");
        QVERIFY(plataforma.mensagens.isEmpty());
        QVERIFY(plataforma.dialogos.isEmpty());
    }

    void caixaDoEditorAcompanhaGrupos()
    {
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família"), QStringLiteral("Trabalho")});
        frmcadcontato *editor = novoContato();
        auto *caixa = filho<QComboBox>(editor, "cbogrupo");
        // Moves from Família, the first item, to Trabalho.
        QTest::keyClick(caixa, Qt::Key_Down);
        QCOMPARE(caixa->currentText(), QStringLiteral("Trabalho"));
        // Typed letters never change the group; a click on its text opens the list.
        QTest::keyClicks(caixa, QStringLiteral("Fam"));
        QCOMPARE(caixa->currentText(), QStringLiteral("Trabalho"));
        QTest::mouseClick(caixa->lineEdit(), Qt::LeftButton);
        QVERIFY(caixa->view()->isVisible());
        // Closes the list again so that it does not catch the clicks and keys that follow.
        caixa->hidePopup();

        clicar(editor, "cmdgrupo");
        frmgrupo *grupos = aberta<frmgrupo>();
        QVERIFY(grupos);
        auto *lista = filho<ListaTabela>(grupos, "lstgrupo");

        // Trabalho is already the last of the two items, so the box stays there. That makes the
        // return to Família after the insertion visible.
        QTest::keyClick(caixa, Qt::Key_Down);
        digitar(grupos, "txtnome", QStringLiteral("Amigos"));
        clicar(grupos, "cmdcad");
        QCOMPARE(itens(caixa), (QStringList{QStringLiteral("Família"), QStringLiteral("Trabalho"), QStringLiteral("Amigos")}));
        QCOMPARE(caixa->currentText(), QStringLiteral("Família"));

        // Moves off the first item again; otherwise the check after the rename could not tell a
        // return to the first group from no change.
        QTest::keyClick(caixa, Qt::Key_Down);
        // Row 2 is Amigos, which was just added at the end and now becomes Colegas.
        clicarLinha(lista, 2);
        plataforma.textos.enqueue(QStringLiteral("Colegas"));
        clicar(grupos, "cmdeditar");
        QCOMPARE(itens(caixa), (QStringList{QStringLiteral("Família"), QStringLiteral("Trabalho"), QStringLiteral("Colegas")}));
        QCOMPARE(caixa->currentText(), QStringLiteral("Família"));

        clicarLinha(lista, 0);
        plataforma.respostas.enqueue(QMessageBox::Yes);
        clicar(grupos, "cmdremover");
        QCOMPARE(itens(caixa), (QStringList{QStringLiteral("Trabalho"), QStringLiteral("Colegas")}));
        // Família was the first item and is gone, so the box falls back to the new first one,
        // Trabalho.
        QCOMPARE(caixa->currentText(), QStringLiteral("Trabalho"));

        // A refused name leaves the box as the person set it.
        QTest::keyClick(caixa, Qt::Key_Down);
        // "colegas" collides with Colegas, so nothing is added and the editor's box is not
        // refilled: it keeps the item chosen with the Down key above.
        digitar(grupos, "txtnome", QStringLiteral("colegas"));
        clicar(grupos, "cmdcad");
        QCOMPARE(caixa->currentText(), QStringLiteral("Colegas"));

        digitar(editor, "txtnome", QStringLiteral("Ana"));
        QVERIFY(confirmar(editor));
        QCOMPARE(contatoGravado(1).value(QStringLiteral("grupo")).toString(), QStringLiteral("Colegas "));
    }

    void estatisticasAoAbrir()
    {
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família")});
        inserirContato(QStringLiteral("Ana"), QStringLiteral("Família "), QStringLiteral("f"));
        frmestagenda *janela = mostrar<frmestagenda>();
        QCOMPARE(janela->windowTitle(), QStringLiteral("Estatísticas de contatos"));
        // One contact is stored, yet the window shows zeros because carregar has not been called.
        // The first line also ends in "0 contatos" here, whereas after carregar it holds the bare
        // number.
        QCOMPARE(texto(janela, "lblestbasicas"),
                 QStringLiteral("Total de contatos cadastrados: 0 contatos\r\n\r\nTotal de Pessoas Físicas: 0\r\n\r\n"
                                "Total de Pessoas Jurídicas: 0"));
        QCOMPARE(filho<ListaTabela>(janela, "lstgrupo")->contagem(), 0);

        // This local pointer hides the helper template aberta for the rest of the test.
        QPointer<frmestagenda> aberta(janela);
        clicar(janela, "cmdok");
        descartarFechadas();
        QVERIFY(!aberta);
    }

    void estatisticas_data()
    {
        QTest::addColumn<QStringList>("grupos");
        QTest::addColumn<QList<QStringList>>("contatos"); // grupo, tipo
        QTest::addColumn<QList<int>>("totais");          // T, F, J
        QTest::addColumn<QStringList>("tabela");         // "nome=contagem"

        QTest::newRow("sem contatos") << QStringList{QStringLiteral("Família"), QStringLiteral("Trabalho")}
                                      << QList<QStringList>() << QList<int>{0, 0, 0}
                                      << QStringList{QStringLiteral("Família=0"), QStringLiteral("Trabalho=0")};
        // Six contacts, of which only the two with exactly "f" count as Pessoas Físicas. The
        // capital "F", "j", the empty type and "f " with a blank make up the other 4.
        QTest::newRow("tipos") << QStringList{QStringLiteral("Família")}
                               << QList<QStringList>{{QStringLiteral("Família "), QStringLiteral("f")},
                                                     {QStringLiteral("Família "), QStringLiteral("f")},
                                                     {QStringLiteral("Família "), QStringLiteral("F")},
                                                     {QStringLiteral("Família "), QStringLiteral("j")},
                                                     {QStringLiteral("Família "), QString()},
                                                     {QStringLiteral("Família "), QStringLiteral("f ")}}
                               << QList<int>{6, 2, 4} << QStringList{QStringLiteral("Família=6")};
        // família counts 3, since case and the blank at the end are ignored. "50%" counts 1: the
        // percent sign is plain text and must not match "500". The contacts in "500", "Antigo" and
        // the blank group appear in no row but still count in the total, so the table adds up to 5
        // while the total is 8.
        QTest::newRow("maiúsculas, espaços e grupos que não existem mais")
            << QStringList{QStringLiteral("família"), QStringLiteral("50%"), QStringLiteral("D'Ávila"),
                           QStringLiteral("Vazio")}
            << QList<QStringList>{{QStringLiteral("Família "), QStringLiteral("f")},
                                  {QStringLiteral("FAMÍLIA "), QStringLiteral("f")},
                                  {QStringLiteral("família"), QStringLiteral("j")},
                                  {QStringLiteral("50% "), QStringLiteral("f")},
                                  {QStringLiteral("500 "), QStringLiteral("f")},
                                  {QStringLiteral("d'ávila "), QStringLiteral("j")},
                                  {QStringLiteral("Antigo "), QStringLiteral("f")},
                                  {QStringLiteral(" "), QStringLiteral("f")}}
            << QList<int>{8, 6, 2}
            << QStringList{QStringLiteral("família=3"), QStringLiteral("50%=1"), QStringLiteral("D'Ávila=1"),
                           QStringLiteral("Vazio=0")};
    }

    void estatisticas()
    {
        QFETCH(QStringList, grupos);
        QFETCH(QList<QStringList>, contatos);
        QFETCH(QList<int>, totais);
        QFETCH(QStringList, tabela);
        PlataformaFalsa plataforma;
        inserirGrupos(grupos);
        for (const QStringList &c : contatos)
            inserirContato(QStringLiteral("Contato"), c[0], c[1]);

        frmestagenda *janela = abrirEstatisticas();
        const QString esperado = QStringLiteral("Total de contatos cadastrados: %1\r\n\r\nTotal de Pessoas Físicas: %2"
                                                "\r\n\r\nTotal de Pessoas Jurídicas: %3")
                                     .arg(totais[0])
                                     .arg(totais[1])
                                     .arg(totais[2]);
        const auto *lista = filho<ListaTabela>(janela, "lstgrupo");
        // The second pass checks the window after carregar has run again; appended rows would show
        // each group twice and leftover totals would double.
        for (int vez = 0; vez < 2; ++vez) {
            QCOMPARE(texto(janela, "lblestbasicas"), esperado);
            QStringList linhas;
            for (int i = 0; i < lista->contagem(); ++i)
                linhas << lista->texto(i, 0) + u'=' + lista->texto(i, 1);
            QCOMPARE(linhas, tabela);
            // Asked again while open, it shows each group once.
            janela->carregar();
        }
        QVERIFY(plataforma.mensagens.isEmpty());
    }

    void estatisticasDepoisDeMudarGrupos()
    {
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família"), QStringLiteral("Trabalho"), QStringLiteral("Amigos")});
        // Família has one contact, Trabalho two and Amigos one, four in all.
        for (const char *grupo : {"Família ", "Trabalho ", "Trabalho ", "Amigos "})
            inserirContato(QStringLiteral("Contato"), QString::fromUtf8(grupo), QStringLiteral("f"));

        frmgrupo *grupos = mostrar<frmgrupo>();
        auto *lista = filho<ListaTabela>(grupos, "lstgrupo");
        clicarLinha(lista, 1);
        plataforma.textos.enqueue(QStringLiteral("Serviço"));
        clicar(grupos, "cmdeditar");
        clicarLinha(lista, 2);
        plataforma.respostas.enqueue(QMessageBox::Yes);
        clicar(grupos, "cmdremover");

        frmestagenda *janela = abrirEstatisticas();
        QVERIFY(texto(janela, "lblestbasicas").startsWith(QStringLiteral("Total de contatos cadastrados: 4\r\n")));
        const auto *tabela = filho<ListaTabela>(janela, "lstgrupo");
        // Serviço is the renamed Trabalho and counts 0, because its two contacts still store the
        // old name. The contact of the removed Amigos has no row either, but both cases stay in
        // the total of 4.
        QCOMPARE(coluna(tabela, 0), (QStringList{QStringLiteral("Família"), QStringLiteral("Serviço")}));
        QCOMPARE(coluna(tabela, 1), (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
    }

    void estatisticasSemBanco()
    {
        SOMENTE_NO_ARQUIVO("a database file's own");
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família")});
        inserirContato(QStringLiteral("Ana"), QStringLiteral("Família "), QStringLiteral("f"));
        // The rows above are in the local database, but the settings now name a network file that
        // does not exist. The window must therefore show zeros and no groups, after a single
        // message.
        Configuracoes::gravar(Configuracoes::RedeLocal, pasta.filePath(QStringLiteral("rede/dados.mdb")));

        frmestagenda *janela = abrirEstatisticas();
        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(texto(janela, "lblestbasicas"),
                 QStringLiteral("Total de contatos cadastrados: 0\r\n\r\nTotal de Pessoas Físicas: 0\r\n\r\n"
                                "Total de Pessoas Jurídicas: 0"));
        QCOMPARE(filho<ListaTabela>(janela, "lstgrupo")->contagem(), 0);
    }

    void gruposDeArquivoDanificado_data()
    {
        QTest::addColumn<QString>("janela");
        QTest::newRow("grupos") << "frmgrupo";
        QTest::newRow("caixa do editor") << "frmcadcontato";
        QTest::newRow("estatísticas") << "frmestagenda";
    }

    void gruposDeArquivoDanificado()
    {
        SOMENTE_NO_ARQUIVO("a database file's own");
        QFETCH(QString, janela);
        PlataformaFalsa plataforma;
        // Adds 3000 groups with names of 212 characters each (12 for "Grupo 00001 " and 200 times
        // x), over 600 KB in total, so that the middle of the file falls among their data.
        Ambiente::executar(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
            " INSERT INTO grupo (nome) SELECT printf('Grupo %05d %.200c', i, 'x') FROM n"));
        // Damaged after this run checked the file at its first opening, as a failing disk can.
        ConectarBanco();
        // The database has to be connected before this line. The damage starts at half the file
        // size, so the first groups could still be read and the error comes partway through.
        Ambiente::danificar(QFileInfo(Banco::caminhoLocal()).size() / 2, 16384);

        // Starts at -1 so that a count that was never taken cannot pass for the 0 expected below.
        int linhas = -1;
        if (janela == QLatin1String("frmgrupo")) {
            linhas = filho<ListaTabela>(mostrar<frmgrupo>(), "lstgrupo")->contagem();
        } else if (janela == QLatin1String("frmcadcontato")) {
            linhas = filho<QComboBox>(novoContato(), "cbogrupo")->count();
        } else {
            linhas = filho<ListaTabela>(abrirEstatisticas(), "lstgrupo")->contagem();
        }
        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(plataforma.mensagens[0].texto,
                 QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: o banco de dados está danificado."));
        QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
        // No part of the groups shown as if it were all of them.
        QCOMPARE(linhas, 0);
    }

    void umaCaixaPorAcaoComArquivoEmUso_data()
    {
        QTest::addColumn<QString>("acao");
        QTest::newRow("lista") << "lista";
        QTest::newRow("busca") << "busca";
        QTest::newRow("novo contato") << "novo contato";
        // With the editor open there are two readers, the group window and the editor's own box,
        // which follows the groups. Together they must still produce one message.
        QTest::newRow("grupos com o editor aberto") << "grupos";
        QTest::newRow("estatísticas") << "estatísticas";
    }

    void umaCaixaPorAcaoComArquivoEmUso()
    {
        SOMENTE_NO_ARQUIVO("a database file's own");
        QFETCH(QString, acao);
        PlataformaFalsa plataforma;
        inserirGrupos({QStringLiteral("Família")});
        inserirContato(QStringLiteral("Ana"), QStringLiteral("Família "), QStringLiteral("f"));
        abrirLista();
        // The editor has to open before the file is locked, or its own reading would fail as part
        // of the action being measured.
        if (acao == QLatin1String("grupos"))
            acionar("novo");
        QCOMPARE(lstcontato()->contagem(), 1);

        // Another user holds the file past the wait: each read of the action fails, one box tells it.
        const qint64 ms = Ambiente::medirComArquivoTravado([&] {
            if (acao == QLatin1String("lista"))
                aberta<frmcontato>()->Carregartudo();
            else if (acao == QLatin1String("busca"))
                aberta<frmcontato>()->Carregarfiltro();
            else if (acao == QLatin1String("novo contato"))
                acionar("novo");
            else if (acao == QLatin1String("grupos"))
                mostrar<frmgrupo>();
            else
                abrirEstatisticas();
        });
        QCOMPARE(plataforma.mensagens.size(), 1);
        QCOMPARE(plataforma.mensagens[0].texto,
                 QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: o banco de dados está em uso por "
                                "outro usuário; tente novamente."));
        // The limit is 1.8 times the wait: an action that sat it out twice, once for each read,
        // would need at least 2 times and fail. The multiplication has to come first, because 9 /
        // 5 in whole numbers is 1; with a wait of 100, 100 * 9 / 5 gives 180.
        QVERIFY2(ms < Ambiente::EsperaTravado * 9 / 5, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in this source
// file and not in a header.
LUMARO_TEST_MAIN(tst_contacts_editor)
#include "tst_contacts_editor.moc"
