/*
 * Drives the contacts window as a user would, with keys, clicks and triggered actions, and checks
 * the list, its header line and the database afterwards. A typical test inserts rows, calls
 * abrir() to show and load the window, acts on it and reads the list back through the small
 * accessors, which all work on the window abrir() stored. PlataformaFalsa stands in for dialogs,
 * links and printing: answers are queued before the action that asks for them, and what was shown
 * is read afterwards. The last groups cover loads still running in parts, and refreshes after
 * another program has written to the same file.
 */
#include "ambiente.h"
#include "gravadorexterno.h"
#include "plataformafalsa.h"

#include "conexao.h"
#include "configuracoes.h"
#include "frmcadcontato.h"
#include "frmcontato.h"
#include "janelas.h"
#include "linhas.h"
#include "listatabela.h"

#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// A contact with the values the tests vary. Text fields left unset hold a single blank, and type
// "f" is the one shown as "Pessoa Física".
struct Contato
{
    QString nome;
    QString tipo = QStringLiteral("f");
    QString nascimento = QStringLiteral(" ");
    QString cidade = QStringLiteral(" ");
    QString grupo = QStringLiteral(" ");
    QString email = QStringLiteral(" ");
    QString site = QStringLiteral(" ");
};

// Fills the columns no test varies with fixed values. The postal code goes into `tel` and the
// phone into `tel2`: the list shows these under "CEP" and "Telefone". The bound values must follow
// the order of the question marks: name, group, type, birth, city, e-mail, site.
void inserir(const Contato &c)
{
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro,"
                                      " endereco, tel, tel2, cel, email, site, local, adicionais)"
                                      " VALUES (?, ?, ?, '123 ', ?, 'Brasil ', 'RJ ', ?, 'Centro ', 'Rua A, 1 ',"
                                      " '20000-000 ', '(21) 3333-4444 ', '(21) 99999-8888 ', ?, ?, '', ' ')"),
                       {c.nome, c.grupo, c.tipo, c.nascimento, c.cidade, c.email, c.site});
}

// Codes follow the order given here, while the list sorts by name, so names are often passed
// unsorted on purpose.
void inserirNomes(const QStringList &nomes)
{
    for (const QString &n : nomes)
        inserir({n});
}

// Enough contacts that the list reads them in several parts: "Contato 00001" and on, persons and
// companies, with and without a birth date.
constexpr int Muitos = 20000;
// Builds the rows inside SQLite with a recursive query. Contact 1 is a person born "1951/02/02 ";
// contact 15 is a company, 15 being a multiple of 3, and has a blank birth date, being a multiple
// of 5. Days stop at 28, so each date exists. arg() replaces the lowest-numbered marker, %1, and
// leaves printf's %05d, %04d and %02d alone; a second arg() call would damage them.
void inserirMuitos()
{
    Ambiente::executar(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
        " INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco, tel,"
        " tel2, cel, email, site, local, adicionais)"
        " SELECT printf('Contato %05d', i), 'Grupo ' || (i % 7), CASE i % 3 WHEN 0 THEN 'j' ELSE 'f' END, i,"
        " CASE i % 5 WHEN 0 THEN ' ' ELSE printf('%04d/%02d/%02d ', 1950 + i % 50, 1 + i % 12, 1 + i % 28) END,"
        " 'Brasil ', 'RJ ', 'Cidade ' || (i % 11), 'Centro ', 'Rua ' || i, '20000-000 ', ' ', ' ',"
        " 'c' || i || '@exemplo.com.br ', ' ', '', ' ' FROM n").arg(Muitos));
}

// A contact file in `pasta`'s network folder, with `n` contacts "Quitéria 001" on, opened by the program.
QString arquivoEmRede(const QTemporaryDir &pasta, int n)
{
    // The folder belongs to the caller and is deleted with its QTemporaryDir, so that object has
    // to outlive the use of the file. The number is padded to three digits to make name order
    // match number order.
    const QString caminho = pasta.filePath(QStringLiteral("rede.mdb"));
    Ambiente::usarArquivoEmRede(caminho);
    ConectarBanco();
    for (int i = 1; i <= n; ++i)
        if (QString erro; !Banco::gravar(QStringLiteral("INSERT INTO agenda (nome, grupo, tipo, cidade) VALUES (?, ' ', 'f', 'Rio ')"),
                                         {QStringLiteral("Quitéria %1").arg(i, 3, 10, QChar(u'0'))}, &erro))
            qFatal("%s", qPrintable(erro));
    return caminho;
}

// Well over a refresh's second, to see that none came.
constexpr int SemAtualizacaoMs = 2500;
// Longest wait for a refresh that is expected to come; the tests go on as soon as it arrives.
constexpr int AtualizacaoMs = 3000;

} // namespace

// Each private slot is a test, with its rows in the slot of the same name plus `_data`. The
// helpers above the slots find widgets by object name and read `janela` without checking it, so
// abrir() has to come first in a test.
class tst_contacts : public QObject
{
    Q_OBJECT

    frmcontato *janela = nullptr;

    // Shows the window and loads all contacts. Called while the window is already open, it returns
    // that same window and loads again, which instanciaUnica() relies on.
    frmcontato *abrir()
    {
        janela = mostrar<frmcontato>();
        janela->Carregartudo();
        return janela;
    }
    // Looked up on each call rather than kept, so nothing is left pointing into a window that has
    // since closed.
    ListaTabela *lista() const { return janela->findChild<ListaTabela *>(QStringLiteral("lstcontato")); }
    QString topo() const { return janela->findChild<QLabel *>(QStringLiteral("lbltopo"))->text(); }
    QLineEdit *busca() const { return janela->findChild<QLineEdit *>(QStringLiteral("txtbusca")); }
    QComboBox *campo() const { return janela->findChild<QComboBox *>(QStringLiteral("cbotipo")); }
    // The texts of one column from top to bottom, covering just the rows loaded so far. Column 1
    // is the name, the one most tests compare.
    QStringList coluna(int c) const
    {
        QStringList textos;
        for (int i = 0; i < lista()->contagem(); ++i)
            textos << lista()->texto(i, c);
        return textos;
    }
    // Types at the cursor, adding to what is already in the box, then lets pending events run so
    // that the filter can take effect.
    void digitar(const QString &texto)
    {
        QTest::keyClicks(busca(), texto);
        QCoreApplication::processEvents();
    }
    // Triggers a toolbar or menu action by object name. The name has to exist: the result of
    // findChild is used unchecked.
    void acionar(const char *nome) { janela->findChild<QAction *>(QString::fromLatin1(nome))->trigger(); }

private slots:
    // Runs before each test and each data row, so the contacts inserted by one are not there for
    // the next.
    void init() { Ambiente::limpar(); }

    void janelaEControles();
    void atalhosDoTeclado();
    void cabecalhos();
    void listaVazia();
    void colunasDoContato_data();
    void colunasDoContato();
    void filtro_data();
    void filtro();
    void filtroPorCampo_data();
    void filtroPorCampo();
    void filtroEmTextoInvalido_data();
    void filtroEmTextoInvalido();
    void topoEmTextoSimples();
    void filtroPorCidadeMostraOCabecalho();
    void trocarCampoNaoRecarrega();
    void teclasDoCampoDescartadas();
    void remover();
    void removerDepoisDoFiltro();
    void acoesComListaVazia();
    void emailESite_data();
    void emailESite();
    void menuSoNoBotaoDireito();
    void bancoIndisponivel();
    void instanciaUnica();
    void salvarListaFiltrada_data();
    void salvarListaFiltrada();
    void barraDeProgressoDaJanela();
    void imprimirLista_data();
    void imprimirLista();
    void cargaEmPartesIgualCargaUnica();
    void teclaDuranteCarga();
    void removerDuranteCarga();
    void gravarConcluiACarga();
    void outroProgramaGrava();
    void buscaSegueNaAtualizacao();
    void atualizacaoEsperaOQueEstaAberto_data();
    void atualizacaoEsperaOQueEstaAberto();
    void atualizacaoComArquivoTravado();
};

void tst_contacts::janelaEControles()
{
    abrir();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Agenda de contatos"));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal limits mean the window cannot be resized.
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    QCOMPARE(janela->findChild<QPushButton *>(QStringLiteral("cmdtudo"))->text(), QStringLiteral("Mostrar Tudo"));
    QCOMPARE(busca()->toolTip(), QStringLiteral("Os dados são filtrados assim quando são digitados"));
    QVERIFY(!busca()->accessibleName().isEmpty());
    QVERIFY(janela->findChild<QWidget *>(QStringLiteral("barraprogresso"))->isHidden());

    QStringList itens;
    for (int i = 0; i < campo()->count(); ++i)
        itens << campo()->itemText(i);
    QCOMPARE(itens, QStringList({"Nome do contato", "Grupo do contato", "País", "Estado", "Cidade", "Bairro",
                                 "Data de nascimento"}));
    QCOMPARE(campo()->currentText(), QStringLiteral("Nome do contato"));

    QStringList botoes;
    // Text, data and tooltip are joined so that one comparison covers the buttons' order as well
    // as their wording.
    for (QAction *a : janela->findChild<QToolBar *>(QStringLiteral("tbrbarra"))->actions())
        botoes << a->text() + u'|' + a->data().toString() + u'|' + a->toolTip();
    QCOMPARE(botoes, QStringList({
                         "Novo contato|novo|Cadastrar novo contato",
                         "Editar contato|editar|Editar o contato selecionado",
                         "Remover contato|remover|Remover o contato selecionado",
                         "Imprimir lista|imprimir|Imprimir lista de contato",
                         "Salvar em HTML|html|Salvar lista de contato em html",
                         "Salvar em TXT|txt|Salvar lista de contato em txt",
                         "Fechar|fechar|Fechar a agenda de contatos",
                     }));

    QStringList menu;
    for (QAction *a : janela->findChild<QMenu *>(QStringLiteral("mnupopup"))->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + u'|' + a->text());
    QCOMPARE(menu, QStringList({"mnunovo|Novo contato", "mnueditar|Editar contato", "mnuremover|Remover contato", "-",
                                "mnuimprimir|Imprimir lista", "mnuhtml|Salvar em HTML", "mnutxt|Salvar em TXT", "-",
                                "mnuemail|Enviar e-mail", "mnusite|Acessar site"}));

    acionar("btnfechar");
    // Waits instead of checking at once, as a closed window may be destroyed only when the event
    // loop runs again.
    QTRY_VERIFY(!aberta<frmcontato>());
}

void tst_contacts::atalhosDoTeclado()
{
    PlataformaFalsa plataforma;
    inserirNomes({"Mariana", "Ana", "Bruno"});
    abrir();
    // Keyboard shortcuts and focus work in the active window, so the test has to wait for that
    // before sending keys.
    QVERIFY(QTest::qWaitForWindowActive(janela));
    // Shown in the pop-up menu beside their entries.
    QCOMPARE(janela->findChild<QAction *>(QStringLiteral("mnunovo"))->shortcut(), QKeySequence(QKeySequence::New));
    QCOMPARE(janela->findChild<QAction *>(QStringLiteral("mnuremover"))->shortcut(), QKeySequence(QKeySequence::Delete));

    lista()->setFocus();
    QTest::keyClick(lista(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), busca());
    digitar(QStringLiteral("ana"));
    // "ana" is found in both Ana and Mariana; Bruno drops out.
    QTRY_COMPARE(lista()->contagem(), 2);
    // Esc empties the search, and every contact is listed again.
    QTest::keyClick(busca(), Qt::Key_Escape);
    QCOMPARE(busca()->text(), QString());
    QTRY_COMPARE(lista()->contagem(), 3);
    QVERIFY(aberta<frmcontato>());

    // Delete in the search box deletes a letter; on the list it asks to remove the row.
    digitar(QStringLiteral("x"));
    // Home puts the cursor before the "x", so Delete has a letter to remove. The shortcut for
    // removing a contact must not fire while the search box has the focus, hence no question may
    // have been asked.
    QTest::keyClick(busca(), Qt::Key_Home);
    QTest::keyClick(busca(), Qt::Key_Delete);
    QCOMPARE(busca()->text(), QString());
    QVERIFY(plataforma.mensagens.isEmpty());
    QTRY_COMPARE(lista()->contagem(), 3);
    lista()->setFocus();
    // Queued before the key press, since the question is asked and answered while the key is being
    // handled. "No" keeps the row.
    plataforma.respostas << QMessageBox::No;
    QTest::keyClick(lista(), Qt::Key_Delete);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens.first().texto,
             QStringLiteral("Tem certeza que deseja remover o item selecionado do banco de dados?"));

    QTest::keyClick(lista(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(aberta<frmcadcontato>());
    aberta<frmcadcontato>()->close();
    // The closed form had taken the activation; Ctrl+W would not reach this window until it is
    // active again.
    QVERIFY(QTest::qWaitForWindowActive(janela));
    QTest::keyClick(lista(), Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(!aberta<frmcontato>());
}

void tst_contacts::cabecalhos()
{
    abrir();
    QStringList textos;
    for (int c = 0; c < lista()->colunas(); ++c)
        textos << lista()->model()->headerData(c, Qt::Horizontal).toString();
    // The position of each title is the column number used elsewhere: 0 is the ID, 1 the name and
    // 15 the site.
    QCOMPARE(textos, QStringList({"ID", "Nome do contato", "Grupo do contato", "Tipo de contato", "CPF/CNPJ",
                                  "Nascimento", "País", "Estado", "Cidade", "Bairro", "Endereço", "CEP", "Telefone",
                                  "Celular/Nextel", "E-mail", "Site"}));
}

void tst_contacts::listaVazia()
{
    PlataformaFalsa plataforma;
    abrir();
    QCOMPARE(lista()->contagem(), 0);
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os contatos"));
    QVERIFY(plataforma.mensagens.isEmpty());
}

// Pairs the stored type and birth date with what the list shows. Just a lower-case "f" is a
// person; "F", an empty type or any other letter in these rows shows as a company. A real date is
// turned round to day first and loses its final blank, while text that is no date, such as month
// 13, is shown as stored.
void tst_contacts::colunasDoContato_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("nascimento");
    QTest::addColumn<QString>("tipoMostrado");
    QTest::addColumn<QString>("nascimentoMostrado");
    QTest::newRow("pessoa física") << "f" << "1980/05/17 " << "Pessoa Física" << "17/05/1980";
    QTest::newRow("jurídica") << "j" << " " << "Pessoa Jurídica" << " ";
    QTest::newRow("F maiúsculo") << "F" << "sem data " << "Pessoa Jurídica" << "sem data ";
    QTest::newRow("tipo vazio") << "" << "2000/02/29 " << "Pessoa Jurídica" << "29/02/2000";
    QTest::newRow("outro tipo") << "x" << "1999/13/01 " << "Pessoa Jurídica" << "1999/13/01 ";
}

void tst_contacts::colunasDoContato()
{
    QFETCH(QString, tipo);
    QFETCH(QString, nascimento);
    QFETCH(QString, tipoMostrado);
    QFETCH(QString, nascimentoMostrado);
    Contato c{QStringLiteral("Ana")};
    c.tipo = tipo;
    c.nascimento = nascimento;
    c.grupo = QStringLiteral("Família ");
    inserir(c);
    abrir();
    QCOMPARE(lista()->contagem(), 1);
    // The code is given by the database, so it is read back instead of being assumed.
    const QString id = Ambiente::ler(QStringLiteral("select \"código\" from agenda")).toString();
    QStringList linha;
    for (int col = 0; col < 16; ++col)
        linha << lista()->texto(0, col);
    QCOMPARE(linha, QStringList({id, "Ana", "Família ", tipoMostrado, "123 ", nascimentoMostrado, "Brasil ", "RJ ",
                                 " ", "Centro ", "Rua A, 1 ", "20000-000 ", "(21) 3333-4444 ", "(21) 99999-8888 ",
                                 " ", " "}));
}

// Names are matched anywhere in the text and without regard to case, accented letters included,
// and the results come sorted by name the same way: "joão Pedro" falls between "Ana" and
// "JULIANA".
void tst_contacts::filtro_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("nomes");
    QTest::newRow("parte do nome") << "Nome do contato" << "ana" << QStringList{"Ana", "JULIANA", "Mariana"};
    QTest::newRow("acento em outra caixa") << "Nome do contato" << "JOÃO" << QStringList{"joão Pedro"};
    QTest::newRow("apóstrofo") << "Nome do contato" << "D'Ávila" << QStringList{"Luís d'ávila"};
    // Blanks alone count as no search at all.
    QTest::newRow("só brancos lista tudo") << "Nome do contato" << "   "
                                           << QStringList{"Ana", "joão Pedro", "JULIANA", "Luís d'ávila", "Mariana"};
    // The search looks at the stored text, year first, so "05/17" finds 1980/05/17. The next row
    // shows that the day-first form displayed in the list finds nothing.
    QTest::newRow("nascimento guardado") << "Data de nascimento" << "05/17" << QStringList{"Mariana"};
    QTest::newRow("nascimento como mostrado") << "Data de nascimento" << "17/05" << QStringList{};
    QTest::newRow("grupo") << "Grupo do contato" << "trab" << QStringList{"JULIANA"};
    // The underscore stands for any one character, as in SQL's LIKE, so "j_liana" finds JULIANA.
    QTest::newRow("sublinhado é curinga") << "Nome do contato" << "j_liana" << QStringList{"JULIANA"};
    QTest::newRow("branco no fim não se procura") << "Nome do contato" << "ana " << QStringList{"Ana", "JULIANA", "Mariana"};
}

void tst_contacts::filtro()
{
    QFETCH(QString, campo);
    QFETCH(QString, texto);
    QFETCH(QStringList, nomes);
    inserirNomes({"Mariana", "Ana", "joão Pedro", "Luís d'ávila"});
    Contato juliana{QStringLiteral("JULIANA")};
    juliana.grupo = QStringLiteral("Trabalho ");
    inserir(juliana);
    Ambiente::executar(QStringLiteral("UPDATE agenda SET nascimento = '1980/05/17 ' WHERE nome = 'Mariana'"));
    abrir();
    // `this->` is needed because the fetched variable `campo` hides the method of the same name.
    this->campo()->setCurrentText(campo);
    digitar(texto);
    QCOMPARE(coluna(1), nomes);
    // A search of blanks alone leaves the header of the full list; otherwise the header repeats
    // the text exactly as typed, a final blank included.
    if (texto.trimmed().isEmpty())
        QCOMPARE(topo(), QStringLiteral("Exibindo todos os contatos"));
    else
        QCOMPARE(topo(), QStringLiteral("Filtrando dados por ") + campo + QStringLiteral(" - ") + texto);

    // Clearing the box lists everyone again.
    busca()->selectAll();
    QTest::keyClick(busca(), Qt::Key_Backspace);
    QCoreApplication::processEvents();
    QCOMPARE(lista()->contagem(), 5);
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os contatos"));
}

// Each search field with the one column it searches.
const std::pair<const char *, const char *> CamposDaBusca[] = {
    {"Nome do contato", "nome"}, {"Grupo do contato", "grupo"}, {"País", "pais"},
    {"Estado", "estado"},        {"Cidade", "cidade"},          {"Bairro", "bairro"},
    {"Data de nascimento", "nascimento"},
};

// The contact that holds the searched word in this column alone; the name column's holder is named by it.
QString donoDa(const char *coluna)
{
    // qstrcmp compares the characters; comparing the two pointers would tell nothing about equal
    // text.
    return qstrcmp(coluna, "nome") == 0 ? QStringLiteral("Quixote") : QStringLiteral("Dono de ") + QString::fromLatin1(coluna);
}

void tst_contacts::filtroPorCampo_data()
{
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<QString>("dono");
    for (const auto &[nome, coluna] : CamposDaBusca)
        QTest::newRow(nome) << QString::fromUtf8(nome) << donoDa(coluna);
}

// All seven holders are in the table for each field tried, and each has the word in a different
// column. A search that looked in the wrong column, or in several, would return another name or
// more than one.
void tst_contacts::filtroPorCampo()
{
    QFETCH(QString, rotulo);
    QFETCH(QString, dono);
    for (const auto &[nome, coluna] : CamposDaBusca) {
        Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, grupo, pais, estado, cidade, bairro, nascimento)"
                                          " VALUES (?, ' ', ' ', ' ', ' ', ' ', ' ')"),
                           {donoDa(coluna)});
        // The name's holder already has the word from the insert. The column is put into the SQL
        // text because a column name cannot be bound as a value, while the contact's name is
        // bound.
        if (qstrcmp(coluna, "nome") != 0)
            Ambiente::executar(QStringLiteral("UPDATE agenda SET %1 = 'Quixote ' WHERE nome = ?").arg(QString::fromLatin1(coluna)),
                               {donoDa(coluna)});
    }
    abrir();
    campo()->setCurrentText(rotulo);
    digitar(QStringLiteral("quixote"));
    QCOMPARE(coluna(1), QStringList({dono}));
}

void tst_contacts::filtroEmTextoInvalido_data()
{
    QTest::addColumn<QString>("rotulo");
    for (const auto &[nome, coluna] : CamposDaBusca)
        QTest::newRow(nome) << QString::fromUtf8(nome);
}

// Runs once for each search field, with the same damaged text in all seven columns, so that each
// field's search has to cope with it.
void tst_contacts::filtroEmTextoInvalido()
{
    SOMENTE_NO_ARQUIVO("a server refuses such bytes when they are written");
    QFETCH(QString, rotulo);
    // Bytes that are no UTF-8, as another tool or a damaged file may leave them, in every searched column;
    // each stray byte reads as a replacement character of three bytes.
    const QByteArray invalido = QByteArray(4000, '\xff') + "zeca" + QByteArray(4000, '\xc3');
    QStringList colunas;
    for (const auto &[nome, coluna] : CamposDaBusca)
        colunas << QString::fromLatin1(coluna);
    // A QByteArray is bound as a blob. The cast makes SQLite store the same bytes as text without
    // checking that they are valid UTF-8.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (%1) VALUES (%2)")
                           .arg(colunas.join(QStringLiteral(", ")),
                                QStringList(colunas.size(), QStringLiteral("CAST(? AS TEXT)")).join(QStringLiteral(", "))),
                       QVariantList(colunas.size(), invalido));
    inserirNomes({"Ana"});
    abrir();
    campo()->setCurrentText(rotulo);
    // Upper case against the stored lower case, so the damaged text has to go through the caseless
    // comparison and not just an exact one.
    digitar(QStringLiteral("ZECA"));
    QCOMPARE(lista()->contagem(), 1);
    QVERIFY(lista()->texto(0, 1).contains(QStringLiteral("zeca")));
    busca()->clear();
    digitar(QStringLiteral("ana"));
    // Ana has those letters in her name alone, so a search in any of the other fields finds
    // neither contact.
    QCOMPARE(coluna(1), rotulo == QLatin1String("Nome do contato") ? QStringList({"Ana"}) : QStringList());
}

// The name looks like markup; the search has to find it as plain characters and the header has to
// show it the same way.
void tst_contacts::topoEmTextoSimples()
{
    inserirNomes({"<b>x</b>"});
    abrir();
    digitar(QStringLiteral("<b>x</b>"));
    QCOMPARE(coluna(1), QStringList({"<b>x</b>"}));
    auto *rotulo = janela->findChild<QLabel *>(QStringLiteral("lbltopo"));
    QCOMPARE(rotulo->text(), QStringLiteral("Filtrando dados por Nome do contato - <b>x</b>"));
    // Shown as typed, tags included, never as formatting.
    QCOMPARE(rotulo->textFormat(), Qt::PlainText);
}

void tst_contacts::filtroPorCidadeMostraOCabecalho()
{
    Contato rio{QStringLiteral("Ana")};
    rio.cidade = QStringLiteral("Rio de Janeiro ");
    inserir(rio);
    inserirNomes({"Bruno"});
    abrir();
    campo()->setCurrentText(QStringLiteral("Cidade"));
    digitar(QStringLiteral("Rio"));
    QCOMPARE(topo(), QStringLiteral("Filtrando dados por Cidade - Rio"));
    QCOMPARE(coluna(1), QStringList({"Ana"}));
    // The header keeps the text as typed, blanks included.
    digitar(QStringLiteral(" "));
    QCOMPARE(topo(), QStringLiteral("Filtrando dados por Cidade - Rio "));
    QCOMPARE(coluna(1), QStringList({"Ana"}));
}

// Choosing another field does not search by itself: list and header stay as the last keystroke
// left them.
void tst_contacts::trocarCampoNaoRecarrega()
{
    inserirNomes({"Ana", "Bruno"});
    abrir();
    digitar(QStringLiteral("an"));
    QCOMPARE(coluna(1), QStringList({"Ana"}));
    campo()->setCurrentText(QStringLiteral("Cidade"));
    QCoreApplication::processEvents();
    QCOMPARE(coluna(1), QStringList({"Ana"}));
    QCOMPARE(topo(), QStringLiteral("Filtrando dados por Nome do contato - an"));
}

// A combo box normally jumps to the entry that matches the letters typed. Here those keys must be
// dropped, leaving the first field chosen.
void tst_contacts::teclasDoCampoDescartadas()
{
    abrir();
    campo()->setFocus();
    QTest::keyClicks(campo(), QStringLiteral("Cidade"));
    QCOMPARE(campo()->currentText(), QStringLiteral("Nome do contato"));
}

void tst_contacts::remover()
{
    PlataformaFalsa plataforma;
    inserirNomes({"Ana", "Bruno", "Carla"});
    abrir();
    // Row 1 is Bruno, the second by name.
    lista()->selecionar(1);

    plataforma.respostas.enqueue(QMessageBox::No);
    acionar("btnremover");
    QCOMPARE(plataforma.mensagens.size(), 1);
    // A reference into the list of recorded messages, so it is used up before the next action can
    // add to that list.
    const auto &pergunta = plataforma.mensagens.first();
    QCOMPARE(pergunta.texto, QStringLiteral("Tem certeza que deseja remover o item selecionado do banco de dados?"));
    QCOMPARE(pergunta.titulo, QStringLiteral("Remover"));
    QCOMPARE(pergunta.icone, QMessageBox::Question);
    QCOMPARE(pergunta.botoes, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(Ambiente::ler(QStringLiteral("select count(*) from agenda")).toInt(), 3);

    plataforma.respostas.enqueue(QMessageBox::Yes);
    // The first try went through the toolbar and this one through the menu, so both entries are
    // known to lead to the removal.
    acionar("mnuremover");
    QCOMPARE(coluna(1), QStringList({"Ana", "Carla"}));
    QCOMPARE(Ambiente::ler(QStringLiteral("select count(*) from agenda where nome = 'Bruno'")).toInt(), 0);
}

void tst_contacts::removerDepoisDoFiltro()
{
    PlataformaFalsa plataforma;
    inserirNomes({"Ana", "Mariana", "Bruno"});
    abrir();
    digitar(QStringLiteral("ana"));
    QCOMPARE(coluna(1), QStringList({"Ana", "Mariana"}));
    lista()->selecionar(0);
    plataforma.respostas.enqueue(QMessageBox::Yes);
    acionar("btnremover");
    // Removing a contact loads the full list again, so Bruno, whom the filter had hidden, is back.
    // The search box keeps its text even though that text is no longer applied.
    QCOMPARE(coluna(1), QStringList({"Bruno", "Mariana"}));
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os contatos"));
    QCOMPARE(busca()->text(), QStringLiteral("ana"));
}

// With no row selected, these actions must neither ask anything, nor open an address, nor show the
// contact form.
void tst_contacts::acoesComListaVazia()
{
    PlataformaFalsa plataforma;
    abrir();
    for (const char *acao : {"btneditar", "btnremover", "mnueditar", "mnuremover", "mnuemail", "mnusite"})
        acionar(acao);
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(plataforma.enderecos.isEmpty());
    const auto janelas = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(janelas.begin(), janelas.end(), [](QWidget *w) {
        return w->isVisible() && w->objectName() == QLatin1String("frmcadcontato");
    }));
}

void tst_contacts::emailESite_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("abertoEmail");
    QTest::addColumn<QString>("abertoSite");
    QTest::newRow("endereços comuns") << "ana@exemplo.com.br " << "www.exemplo.com.br "
                                      << "mailto:ana@exemplo.com.br" << "http://www.exemplo.com.br";
    QTest::newRow("site com esquema") << " " << "https://exemplo.com/página "
                                      << "mailto:" << "https://exemplo.com/p%C3%A1gina";
    QTest::newRow("site que não é web") << " " << "file:///etc/passwd " << "mailto:" << "";
    QTest::newRow("endereço com anexo") << "a@b.c?attach=/etc/passwd&body=x#y " << " "
                                        << "mailto:a@b.c%3Fattach%3D%2Fetc%2Fpasswd%26body%3Dx%23y" << "";
}

void tst_contacts::emailESite()
{
    QFETCH(QString, email);
    QFETCH(QString, site);
    QFETCH(QString, abertoEmail);
    QFETCH(QString, abertoSite);
    PlataformaFalsa plataforma;
    Contato c{QStringLiteral("Ana")};
    c.email = email;
    c.site = site;
    inserir(c);
    abrir();
    acionar("mnuemail");
    // One address is opened even when the contact has no e-mail: a blank field gives a bare
    // "mailto:".
    QCOMPARE(plataforma.enderecos.size(), 1);
    QCOMPARE(plataforma.enderecos.first().toString(QUrl::FullyEncoded), abertoEmail);
    QVERIFY(!plataforma.enderecos.first().hasQuery() && !plataforma.enderecos.first().hasFragment());
    acionar("mnusite");
    // An empty expectation means the site must not be opened, so the count stays at the one from
    // the e-mail.
    if (abertoSite.isEmpty()) {
        QCOMPARE(plataforma.enderecos.size(), 1);
    } else {
        QCOMPARE(plataforma.enderecos.size(), 2);
        QCOMPARE(plataforma.enderecos.last().toString(QUrl::FullyEncoded), abertoSite);
    }
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_contacts::menuSoNoBotaoDireito()
{
    inserirNomes({"Ana"});
    abrir();
    // The row's rectangle and the mouse events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(janela));
    auto *menu = janela->findChild<QMenu *>(QStringLiteral("mnupopup"));
    const QPoint ponto = lista()->visualRect(lista()->model()->index(0, 1)).center();
    QTest::mousePress(lista()->viewport(), Qt::LeftButton, {}, ponto);
    QTest::mouseRelease(lista()->viewport(), Qt::LeftButton, {}, ponto);
    QVERIFY(!menu->isVisible());
    // Just the press is sent: the menu has to come up on that, without the button being released.
    QTest::mousePress(lista()->viewport(), Qt::RightButton, {}, ponto);
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void tst_contacts::bancoIndisponivel()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    inserirNomes({"Ana"});
    // Set after Ana is saved and before the window opens, so the first load is the one that meets
    // the missing file.
    Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("/mnt/ausente/dados.mdb"));
    abrir();
    // One message for the failed load, and an empty list rather than a closed window.
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(lista()->contagem(), 0);
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os contatos"));
    // The settings now point at the local file, which the next load reads.
    janela->Carregartudo();
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(coluna(1), QStringList({"Ana"}));
}

void tst_contacts::instanciaUnica()
{
    inserirNomes({"Ana"});
    frmcontato *primeira = abrir();
    // Added while the window is open; the second abrir() has to show it, which proves that the
    // same window reads the contacts again.
    inserirNomes({"Bruno"});
    QCOMPARE(abrir(), primeira);
    QCOMPARE(coluna(1), QStringList({"Ana", "Bruno"}));
    digitar(QStringLiteral("an"));
    primeira->close();
    QTRY_VERIFY(!aberta<frmcontato>());
    // The next opening starts afresh.
    abrir();
    QCOMPARE(busca()->text(), QString());
    QCOMPARE(coluna(1), QStringList({"Ana", "Bruno"}));
}

// Toolbar and menu entry for each of the two formats. The code 1 at the start of Ana's text line
// comes from her being the first contact inserted.
void tst_contacts::salvarListaFiltrada_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QByteArray>("cabecalho");
    QTest::addColumn<QByteArray>("linhaDeAna");
    QTest::newRow("botão txt") << "btntxt" << "Salvar lista de contatos em txt" << QByteArray("AGENDA DE CONTATO\r\n")
                               << QByteArray("\r\n1   Ana  ");
    QTest::newRow("menu txt") << "mnutxt" << "Salvar lista de contatos em txt" << QByteArray("AGENDA DE CONTATO\r\n")
                              << QByteArray("\r\n1   Ana  ");
    QTest::newRow("botão html") << "btnhtml" << "Salvar lista de contatos em html"
                                << QByteArray("<title>AGENDA DE CONTATOS</title>") << QByteArray("<td nowrap>Ana&nbsp;</td>");
    QTest::newRow("menu html") << "mnuhtml" << "Salvar lista de contatos em html"
                               << QByteArray("<title>AGENDA DE CONTATOS</title>") << QByteArray("<td nowrap>Ana&nbsp;</td>");
}

void tst_contacts::salvarListaFiltrada()
{
    QFETCH(QString, entrada);
    QFETCH(QString, titulo);
    QFETCH(QByteArray, cabecalho);
    QFETCH(QByteArray, linhaDeAna);
    PlataformaFalsa plataforma;
    // Answers the question asked after saving, whether to view the file, so that nothing is
    // opened.
    plataforma.respostas.enqueue(QMessageBox::No);
    inserirNomes({"Ana", "Bruno", "Mariana"});
    abrir();
    digitar(QStringLiteral("an"));
    QCOMPARE(coluna(1), QStringList({"Ana", "Mariana"}));

    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("contatos"));
    // The next file dialog returns this path.
    plataforma.textos.enqueue(arquivo);
    acionar(entrada.toLatin1().constData());
    QCOMPARE(plataforma.dialogos.size(), 1);
    QCOMPARE(plataforma.dialogos[0].titulo, titulo);
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The heading may be the first thing in the file or start a later line.
    QVERIFY(bytes.startsWith(cabecalho) || bytes.contains("\r\n" + cabecalho));
    QVERIFY(bytes.contains("Filtrando dados por Nome do contato - an\r\n"));
    QVERIFY(bytes.contains(linhaDeAna));
    QVERIFY(bytes.contains("Mariana"));
    QVERIFY(!bytes.contains("Bruno"));
    // The comparison heeds case, so "Ana" is not found inside "Mariana" and the two positions are
    // those of different contacts.
    QVERIFY(bytes.indexOf("Ana") < bytes.indexOf("Mariana"));
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Visualizar"));
}

void tst_contacts::barraDeProgressoDaJanela()
{
    PlataformaFalsa plataforma;
    inserirNomes({"Ana", "Bruno"});
    abrir();
    auto *barra = janela->findChild<QProgressBar *>(QStringLiteral("barraprogresso"));
    // Created after the window has loaded, so it counts just the changes made by the export.
    QSignalSpy valores(barra, &QProgressBar::valueChanged);
    bool visivel = false;
    // Notes at each change whether the bar is showing; by the time acionar() returns it is hidden
    // again, too late to look.
    connect(barra, &QProgressBar::valueChanged, barra, [&] { visivel = barra->isVisible(); });
    QTemporaryDir pasta;
    plataforma.textos.enqueue(pasta.filePath(QStringLiteral("a.txt")));
    acionar("btntxt");
    QCOMPARE(valores.size(), 3);
    QVERIFY(visivel);
    QVERIFY(barra->isHidden());
}

void tst_contacts::imprimirLista_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::newRow("botão") << "btnimprimir";
    QTest::newRow("menu") << "mnuimprimir";
}

void tst_contacts::imprimirLista()
{
    QFETCH(QString, entrada);
    PlataformaFalsa plataforma;
    inserirNomes({"Ana", "Bruno", "Mariana"});
    abrir();
    digitar(QStringLiteral("an"));
    int fonte = 0;
    // Runs while the preview is open, the one moment at which the list has its smaller printing
    // font. Afterwards the size must be back from 8 to 9.
    plataforma.aoVisualizar = [&] { fonte = lista()->font().pointSize(); };
    acionar(entrada.toLatin1().constData());
    QCOMPARE(plataforma.visualizacoes, 1);
    QCOMPARE(fonte, 8);
    QCOMPARE(lista()->font().pointSize(), 9);
    QCOMPARE(plataforma.paginas.size(), 1);
    const PaginaGravada &pagina = plataforma.paginas[0];
    QVERIFY(pagina.mostra(QStringLiteral("LISTA DE CONTATO")));
    QVERIFY(pagina.mostra(QStringLiteral("Mariana")));
    QVERIFY(!pagina.mostra(QStringLiteral("Bruno")));
    QVERIFY(pagina.mostra(QStringLiteral("Pessoa Física")));
    QVERIFY(pagina.mostra(QStringLiteral("Página atual: 1 de 1")));
    // What does not fit the page's width is left out: the list's fifth column starts past it.
    QVERIFY(!pagina.mostra(QStringLiteral("CPF/CNPJ")));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_contacts::cargaEmPartesIgualCargaUnica()
{
    SOMENTE_NO_ARQUIVO("seeded with SQLite's own SQL");
    inserirMuitos();
    abrir();
    // The first screen is there, and the first row chosen, while the rest is still being read.
    QVERIFY(lista()->carregando());
    QVERIFY(lista()->contagem() > 0);
    QCOMPARE(lista()->currentIndex().row(), 0);
    // Waiting this way keeps the event loop running, which lets the remaining parts be read.
    QTRY_VERIFY_WITH_TIMEOUT(!lista()->carregando(), 30000);

    // The same contacts read in one go, as the measure for the list that was filled in parts: each
    // row has to agree, not just the count.
    Leitura consulta(Conexao(), QStringLiteral("select * from agenda order by nome"));
    const LinhasLista deUmaVez = linhasContato(consulta);
    QCOMPARE(lista()->contagem(), Muitos);
    QCOMPARE(deUmaVez.contagem(), Muitos);
    QString diferenca;
    QVERIFY2(Ambiente::mesmasLinhas(*lista(), deUmaVez, &diferenca), qPrintable(diferenca));
    QCOMPARE(lista()->texto(Muitos - 1, 1), QStringLiteral("Contato %1").arg(Muitos));
    // Rows that arrive later must not move or widen the selection made with the first screen.
    QCOMPARE(lista()->currentIndex().row(), 0);
    QCOMPARE(lista()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(lista()->selecionada(), 0);
}

void tst_contacts::teclaDuranteCarga()
{
    SOMENTE_NO_ARQUIVO("seeded with SQLite's own SQL");
    inserirMuitos();
    abrir();
    QVERIFY(lista()->carregando());
    // Just 19990 to 19999 match: the digits must follow the blank directly, which rules out
    // "Contato 01999".
    digitar(QStringLiteral("contato 1999"));
    const QStringList filtrados = {"Contato 19990", "Contato 19991", "Contato 19992", "Contato 19993",
                                   "Contato 19994", "Contato 19995", "Contato 19996", "Contato 19997",
                                   "Contato 19998", "Contato 19999"};
    QCOMPARE(coluna(1), filtrados);
    // The search takes the place of the running load, and its ten rows are all there at once.
    QVERIFY(!lista()->carregando());
    QCOMPARE(lista()->selecionada(), 0);
    // Nothing of the load the keystroke replaced arrives later.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(coluna(1), filtrados);
    QCOMPARE(topo(), QStringLiteral("Filtrando dados por Nome do contato - contato 1999"));
}

void tst_contacts::removerDuranteCarga()
{
    SOMENTE_NO_ARQUIVO("seeded with SQLite's own SQL");
    PlataformaFalsa plataforma;
    inserirMuitos();
    abrir();
    QVERIFY(lista()->carregando());
    // A row from the part already loaded can be chosen and removed while the rest is still to
    // come.
    lista()->selecionar(3);
    const QString id = lista()->texto(3, 0);
    QCOMPARE(lista()->texto(3, 1), QStringLiteral("Contato 00004"));

    plataforma.respostas.enqueue(QMessageBox::Yes);
    acionar("btnremover");
    QCOMPARE(Ambiente::ler(QStringLiteral("select count(*) from agenda where \"código\" = ?"), {id}).toInt(), 0);
    QCOMPARE(Ambiente::ler(QStringLiteral("select count(*) from agenda")).toInt(), Muitos - 1);
    QTRY_VERIFY_WITH_TIMEOUT(!lista()->carregando(), 30000);
    QCOMPARE(lista()->contagem(), Muitos - 1);
    // The next contact has moved up into the removed one's row, and the total is 19999: none is
    // lost or doubled where the parts meet.
    QCOMPARE(lista()->texto(3, 1), QStringLiteral("Contato 00005"));
}

void tst_contacts::gravarConcluiACarga()
{
    SOMENTE_NO_ARQUIVO("seeded with SQLite's own SQL");
    inserirMuitos();
    abrir();
    QVERIFY(lista()->carregando());
    // Opening another list on the same file leaves the load running; a write first lets it end on the
    // rows it began with.
    ConectarBanco();
    QVERIFY(lista()->carregando());
    QString erro;
    QVERIFY2(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Aaron')"), {}, &erro), qPrintable(erro));
    QVERIFY(!lista()->carregando());
    // "Aaron" would sort ahead of every "Contato", so finding 00001 in the first row shows that
    // the new contact did not slip into the list being finished.
    QCOMPARE(lista()->contagem(), Muitos);
    QCOMPARE(lista()->texto(0, 1), QStringLiteral("Contato 00001"));
}

void tst_contacts::outroProgramaGrava()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/rede-XXXXXX"));
    const QString caminho = arquivoEmRede(pasta, 120);
    abrir();
    // Ends the load right away, so that rows 60 and 70 exist before they are used.
    lista()->concluir();
    lista()->selecionar(70);
    lista()->scrollTo(lista()->model()->index(60, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(lista()->indexAt(QPoint(0, 0)).row(), 60);
    // Row numbers will shift, so the chosen row and the top one are remembered by key.
    const qint64 escolhida = lista()->chave(70);
    const qint64 primeira = lista()->chave(60);

    // Another program saves a contact that comes first in the order: every row moves down by one.
    Gravador gravador(caminho, 1, QStringLiteral("0"), pasta.path());
    // Waits for the outside writer to finish, so the time allowed below is for the refresh alone.
    QVERIFY(gravador.terminar());
    QTRY_COMPARE_WITH_TIMEOUT(lista()->contagem(), 121, AtualizacaoMs);
    QCOMPARE(lista()->texto(0, 1), QStringLiteral("p0-0"));
    // The chosen contact is now in row 71 and the top one in row 61: selection and scrolling
    // follow the contact, not the row number.
    QCOMPARE(lista()->chave(lista()->selecionada()), escolhida);
    QCOMPARE(lista()->chave(lista()->indexAt(QPoint(0, 0)).row()), primeira);
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os contatos"));
    QVERIFY(plataforma.mensagens.isEmpty());

    // Nothing changes: the list is not read again.
    QSignalSpy recargas(lista()->model(), &QAbstractItemModel::modelReset);
    QTest::qWait(SemAtualizacaoMs);
    QCOMPARE(recargas.count(), 0);
}

void tst_contacts::buscaSegueNaAtualizacao()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/rede-XXXXXX"));
    const QString caminho = arquivoEmRede(pasta, 5);
    abrir();
    // A widget reports focus just in the active window, and the test checks that the refresh
    // leaves the focus in the search box.
    QApplication::setActiveWindow(janela);
    busca()->setFocus();
    digitar(QStringLiteral("p0"));
    // None of the "Quitéria" names contains "p0", so whatever appears later has come from the
    // other program.
    QCOMPARE(lista()->contagem(), 0);
    QVERIFY(busca()->hasFocus());
    // Another field chosen applies from the next keystroke only, not from a refresh.
    campo()->setCurrentIndex(campo()->findText(QStringLiteral("Cidade")));

    Gravador gravador(caminho, 1, QStringLiteral("0"), pasta.path());
    QVERIFY(gravador.terminar());
    // The refresh repeats the search by name with the text last typed. Had it used the newly
    // chosen city field, the new contact would not be found.
    QTRY_COMPARE_WITH_TIMEOUT(coluna(1), QStringList{QStringLiteral("p0-0")}, AtualizacaoMs);
    QCOMPARE(topo(), QStringLiteral("Filtrando dados por Nome do contato - p0"));
    QCOMPARE(busca()->text(), QStringLiteral("p0"));
    QVERIFY(busca()->hasFocus());
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_contacts::atualizacaoEsperaOQueEstaAberto_data()
{
    QTest::addColumn<QString>("aberto");
    QTest::newRow("menu da lista") << "menu";
    QTest::newRow("diálogo") << "diálogo";
}

// A refresh that is due while a menu or a dialog is open has to wait until it closes, and then
// still come.
void tst_contacts::atualizacaoEsperaOQueEstaAberto()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    QFETCH(QString, aberto);
    PlataformaFalsa plataforma;
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/rede-XXXXXX"));
    const QString caminho = arquivoEmRede(pasta, 3);
    abrir();
    QMenu *menu = janela->findChild<QMenu *>(QStringLiteral("mnupopup"));
    // On the stack with the window as its parent, so it has to be destroyed before the window,
    // which would otherwise delete it as a child.
    QDialog dialogo(janela);
    if (aberto == QLatin1String("menu")) {
        QTest::mouseClick(lista()->viewport(), Qt::RightButton, {}, lista()->visualRect(lista()->model()->index(0, 0)).center());
        QVERIFY(menu->isVisible());
    } else {
        // open() shows the dialog as modal and returns at once; exec() would hold the test here.
        dialogo.open();
        QVERIFY(QApplication::activeModalWidget());
    }
    // Written to the file by its path, so the window is not told and has to notice the change by
    // itself.
    Ambiente::executarEm(caminho, QStringLiteral("INSERT INTO agenda (nome) VALUES ('Do outro PC')"));
    QTest::qWait(SemAtualizacaoMs);
    QCOMPARE(lista()->contagem(), 3);

    // Both are closed whichever row is running; closing the one that was never shown does no harm.
    menu->close();
    dialogo.close();
    QTRY_COMPARE_WITH_TIMEOUT(lista()->contagem(), 4, AtualizacaoMs);
    QVERIFY(coluna(1).contains(QStringLiteral("Do outro PC")));
}

void tst_contacts::atualizacaoComArquivoTravado()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/rede-XXXXXX"));
    const QString caminho = arquivoEmRede(pasta, 3);
    abrir();
    {
        // Another PC saves in a long transaction, holding the file the whole time.
        QSqlDatabase outro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outro-pc"));
        outro.setDatabaseName(caminho);
        QVERIFY(outro.open());
        QSqlQuery q(outro);
        // Takes the lock before anything is written, so the window meets a locked file for the
        // whole wait.
        QVERIFY(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Do outro PC')")));
        // The refresh neither waits for the lock nor tells of it.
        QElapsedTimer relogio;
        relogio.start();
        QTest::qWait(SemAtualizacaoMs);
        // A refresh that waited for the lock would block the event loop and stretch the 2.5
        // seconds; beyond 4 seconds the test fails.
        QVERIFY2(relogio.elapsed() < SemAtualizacaoMs + 1500, qPrintable(QString::number(relogio.elapsed())));
        QVERIFY(plataforma.mensagens.isEmpty());
        QCOMPARE(lista()->contagem(), 3);
        // Releases the file. The refreshes missed in the meantime must not have stopped later
        // ones, so the fourth contact is expected below.
        QVERIFY(q.exec(QStringLiteral("COMMIT")));
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, which is why
    // both live in the block that ends above.
    QSqlDatabase::removeDatabase(QStringLiteral("outro-pc"));
    QTRY_COMPARE_WITH_TIMEOUT(lista()->contagem(), 4, AtualizacaoMs);
    QVERIFY(plataforma.mensagens.isEmpty());
}

// As the test class is declared in this source file, its moc output is included after it.
LUMARO_TEST_MAIN(tst_contacts)
#include "tst_contacts.moc"
