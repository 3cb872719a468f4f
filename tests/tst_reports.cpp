#include "ambiente.h"
#include "plataformafalsa.h"

#include "c_relatorios.h"
#include "configuracoes.h"
#include "listatabela.h"
#include "saidalista.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <unistd.h>

namespace {

QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QList<QByteArray> linhas(const QByteArray &bytes)
{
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
        barra->hide();
        lista->definirColunas(colunas);
        LinhasLista l(int(colunas.size()));
        for (const QStringList &celulas : linhas)
            l.adicionar(celulas);
        lista->definirLinhas(std::move(l));
        saida = std::make_unique<SaidaLista>(&janela, lista, topo, barra);
    }
};

const TextosLista TextosTeste = {QStringLiteral("Salvar lista de contatos em txt"),
                                 QStringLiteral("Salvar lista de contatos em html"), QStringLiteral("AGENDA DE CONTATO"),
                                 QStringLiteral("AGENDA DE CONTATOS"), QStringLiteral("LISTA DE CONTATO")};

const QList<Coluna> DuasColunas = {{QStringLiteral("ID"), 50, 0}, {QStringLiteral("Nome do contato"), 200, 0}};

} // namespace

class tst_reports : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> pasta;
    QString caminho(const QString &nome) const { return pasta->filePath(nome); }

    // The exporter's table alone, in a buffer.
    static QByteArray tabelaTxt(const QList<Coluna> &colunas, const QList<QStringList> &celulas, c_relatorios &exp,
                                bool *resultado = nullptr)
    {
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
        Ambiente::limpar();
        pasta = std::make_unique<QTemporaryDir>();
    }

    void exemploDeTresChaves();
    void celulaMaiorQueOCabecalho();
    void limitesDasColunas();
    void letraDoSeparador();
    void subitensVazios();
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
    void arquivoAntigoIntacto();
    void falhaAoConcluir();
};

void tst_reports::exemploDeTresChaves()
{
    c_relatorios exp;
    const QByteArray tabela = tabelaTxt(DuasColunas, {{"7", "Ana"}, {"12", "Bruna"}, {"105", "Carlos Melo"}}, exp);
    QCOMPARE(exp.TamanhoCampos(), (std::vector<qint16>{3, 15}));
    const QList<QByteArray> l = linhas(tabela);
    QCOMPARE(l.size(), 5);
    QCOMPARE(l[0], QByteArray("ID" + QByteArray(3, ' ') + "Nome do contato" + QByteArray(2, ' ')));
    QCOMPARE(l[1], QByteArray(3, '*') + "  " + QByteArray(15, '*') + "  ");
    QCOMPARE(l[2], QByteArray("7" + QByteArray(4, ' ') + "Ana" + QByteArray(14, ' ')));
    QCOMPARE(l[3], QByteArray("12   Bruna            "));
    QCOMPARE(l[4], QByteArray("105  Carlos Melo      "));
    QVERIFY(!tabela.contains("\n\n"));
    QCOMPARE(tabela.count("\r\n"), 5);
    QCOMPARE(tabela.count('\n'), 5);
}

void tst_reports::celulaMaiorQueOCabecalho()
{
    c_relatorios exp;
    const QString longo = QStringLiteral("Maria Aparecida dos Santos Oliveira");
    const QList<QByteArray> l =
        linhas(tabelaTxt(DuasColunas, {{"1", "Ana"}, {"2", longo}, {"3", ""}}, exp));
    QCOMPARE(exp.TamanhoCampos()[1], qint16(longo.size()));
    QCOMPARE(l[0], "ID  Nome do contato" + QByteArray(longo.size() - 15 + 2, ' '));
    QCOMPARE(l[2], "1   Ana" + QByteArray(longo.size() - 3 + 2, ' '));
    QCOMPARE(l[3], "2   " + longo.toLatin1() + "  ");
    // An empty sub-item is the column's width in blanks, plus two.
    QCOMPARE(l[4], "3   " + QByteArray(longo.size() + 2, ' '));
    for (const QByteArray &linha : l)
        QCOMPARE(linha.size(), l[0].size());
}

void tst_reports::limitesDasColunas()
{
    // Column 1 reaches its cap of 35; the other columns reach Max_LetraForFields.
    c_relatorios exp;
    exp.Max_LetraForFields(6);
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
    exp.mLetraTXT(QStringLiteral("=-"));
    QCOMPARE(linhas(tabelaTxt(DuasColunas, {{"7", "Ana"}}, exp))[1], QByteArray("==  ===============  "));
    exp.mLetraTXT(QString());
    QCOMPARE(linhas(tabelaTxt(DuasColunas, {{"7", "Ana"}}, exp))[1], QByteArray("==  ===============  "));
}

void tst_reports::subitensVazios()
{
    const QList<Coluna> tres = {{"A", 10, 0}, {"B", 10, 0}, {"C", 10, 0}};
    c_relatorios exp;
    // Only the item text is set: the sub-items read as empty.
    const QList<QByteArray> l = linhas(tabelaTxt(tres, {{"x"}}, exp));
    QCOMPARE(l[2], QByteArray("x  " "   " "   "));
    const QByteArray html = tabelaHtml(tres, {{"", "", "z"}});
    QCOMPARE(html.count("<td nowrap>&nbsp;</td>"), 2);
    QVERIFY(html.contains("<td nowrap>z&nbsp;</td>"));
}

void tst_reports::tabelaHtml()
{
    bool ok = false;
    const QByteArray html = tabelaHtml(DuasColunas, {{"7", "Ana"}, {"12", "Bruna"}}, &ok);
    QVERIFY(ok);
    QCOMPARE(html, QByteArray("<table border='2' align='center'>\r\n"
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
                              "</table>\r\n"));
}

void tst_reports::listaVaziaNaoEscreveTabela()
{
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
    QTest::newRow("emoji") << QStringLiteral("Ana 😀") << QByteArray("Ana ?") << QByteArray("Ana &#128512;");
    QTest::newRow("fora do código") << QStringLiteral("Ωmega") << QByteArray("?mega") << QByteArray("&#937;mega");
}

void tst_reports::bytesEmWindows1252()
{
    QFETCH(QString, nome);
    QFETCH(QByteArray, txt);
    QFETCH(QByteArray, html);
    c_relatorios exp;
    const QList<QByteArray> l = linhas(tabelaTxt(DuasColunas, {{"1", nome}, {"2", QString(16, u'b')}}, exp));
    // What is written is counted, so the padding holds.
    QCOMPARE(l[2], "1   " + txt + QByteArray(16 - txt.size() + 2, ' '));
    QCOMPARE(l[2].size(), l[3].size());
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
    exp.Progresbar(j.barra);
    QVERIFY(exp.TemProgresbar());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    exp.Exportar_listaparaTXT(buffer, *j.lista, true);
    const int e = c_relatorios::EscalaProgresso;
    QList<int> vistos;
    for (const auto &v : valores)
        vistos << v.at(0).toInt();
    QCOMPARE(vistos, QList<int>({100 * e / 3, 200 * e / 3, 100 * e, e / 1000}));
    QCOMPARE(j.barra->maximum(), 100 * e);
}

void tst_reports::progressoSoComBarra()
{
    Janela j(DuasColunas, {{"1", "a"}});
    QLabel outro;
    c_relatorios exp;
    exp.Progresbar(j.barra);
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
    PlataformaFalsa plataforma;
    plataforma.respostas.enqueue(QMessageBox::Yes);
    Janela j(DuasColunas, {{"7", "Ana"}, {"12", "Bruna"}});
    const QString arquivo = caminho(QStringLiteral("lista.txt"));
    plataforma.textos.enqueue(arquivo);
    j.saida->TXT(TextosTeste);

    QCOMPARE(plataforma.dialogos.size(), 1);
    QCOMPARE(plataforma.dialogos[0].tipo, QStringLiteral("salvar"));
    QCOMPARE(plataforma.dialogos[0].titulo, QStringLiteral("Salvar lista de contatos em txt"));
    QCOMPARE(plataforma.dialogos[0].texto, QStringLiteral("Arquivos de Texto(*.txt)|*.txt"));
    QCOMPARE(filtroQt(plataforma.dialogos[0].texto), QStringLiteral("Arquivos de Texto(*.txt)"));
    QCOMPARE(ler(arquivo), QByteArray("AGENDA DE CONTATO\r\n"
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
    Configuracoes::gravar(Configuracoes::EnderecoSite, QStringLiteral("https://www.exemplo.com.br/"));
    Janela j(DuasColunas, {{"7", "Ana"}});
    const QString arquivo = caminho(QStringLiteral("lista.html"));
    plataforma.textos.enqueue(arquivo);
    j.saida->HTML(TextosTeste);

    QCOMPARE(plataforma.dialogos[0].titulo, QStringLiteral("Salvar lista de contatos em html"));
    QCOMPARE(plataforma.dialogos[0].texto, QStringLiteral("Arquivos HTML(*.html)|*.html"));
    QCOMPARE(ler(arquivo), QByteArray("<html>\r\n"
                                      "<head>\r\n"
                                      "<title>AGENDA DE CONTATOS</title>\r\n"
                                      "<p><font face='Arial'>\r\n"
                                      "<center><b>AGENDA DE CONTATOS</b>\r\n"
                                      "<hr>\r\n"
                                      "Exibindo todos os contatos\r\n"
                                      "<br>\r\n"
                                      "</center></font></p>\r\n"
                                      "<table border='2' align='center'>\r\n"
                                      "\r\n"
                                      "<tr>\r\n"
                                      "<TH nowrap bgcolor='#FFFFCC'>ID</th>\r\n"
                                      "<TH nowrap bgcolor='#FFFFCC'>Nome do contato</th>\r\n"
                                      "</tr>\r\n"
                                      "<tr>\r\n"
                                      "<td nowrap>7&nbsp;</td>\r\n"
                                      "<td nowrap>Ana&nbsp;</td>\r\n"
                                      "</tr>\r\n"
                                      "</table>\r\n"
                                      "<p><font face='Arial'><center>\r\n"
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
    Janela j({{"<b>&amp;</b>", 50, 0}, {"Nome", 100, 0}}, {{"1", "<script>alert(1)</script>"}, {"2", "D'Ávila \"Zé\""}});
    j.topo->setText(QStringLiteral("Filtrando dados por Nome do contato - <i>"));
    const QString arquivo = caminho(QStringLiteral("escapado.html"));
    plataforma.textos.enqueue(arquivo);
    j.saida->HTML(TextosTeste);
    const QByteArray html = ler(arquivo);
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
    QTest::newRow("javascript") << QStringLiteral("javascript:alert('x')")
                                << QByteArray("<p>javascript:alert(&#39;x&#39;)</p><br>");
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
    QVERIFY(ler(arquivo).contains("\r\n" + linha + "\r\n"));
}

void tst_reports::listaVaziaTemCabecalhoERodape()
{
    PlataformaFalsa plataforma;
    Janela j(DuasColunas, {});
    plataforma.textos.enqueue(caminho(QStringLiteral("vazia.txt")));
    j.saida->TXT(TextosTeste);
    const QList<QByteArray> l = linhas(ler(caminho(QStringLiteral("vazia.txt"))));
    QCOMPARE(l.mid(0, 6), QList<QByteArray>({"AGENDA DE CONTATO", "", "Exibindo todos os contatos", "", "",
                                             "Gerado quinta-feira, 31 de dezembro de 2026 \xE0s 10:00:00"}));
    QCOMPARE(l.size(), 11);

    plataforma.textos.enqueue(caminho(QStringLiteral("vazia.html")));
    j.saida->HTML(TextosTeste);
    const QByteArray html = ler(caminho(QStringLiteral("vazia.html")));
    QVERIFY(html.contains("</center></font></p>\r\n<p><font face='Arial'><center>\r\n"));
    QVERIFY(!html.contains("<table"));
    QCOMPARE(plataforma.mensagens.size(), 2);
    QCOMPARE(plataforma.mensagens[1].titulo, QStringLiteral("Visualizar"));
}

void tst_reports::cancelarNaoEscreve()
{
    PlataformaFalsa plataforma;
    Janela j(DuasColunas, {{"7", "Ana"}});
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
    QTest::newRow("pasta") << QStringLiteral("uma-pasta");
    QTest::newRow("pasta que não existe") << QStringLiteral("nao-existe/lista.txt");
}

void tst_reports::alvoQueNaoSePodeGravar()
{
    QFETCH(QString, alvo);
    PlataformaFalsa plataforma;
    QVERIFY(QDir(pasta->path()).mkpath(QStringLiteral("uma-pasta")));
    Janela j(DuasColunas, {{"7", "Ana"}});
    plataforma.textos.enqueue(caminho(alvo));
    j.saida->TXT(TextosTeste);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY2(plataforma.mensagens[0].texto.startsWith(QStringLiteral("Não foi possível salvar o arquivo. ")),
             qPrintable(plataforma.mensagens[0].texto));
    QVERIFY(plataforma.mensagens[0].texto.size() > QStringLiteral("Não foi possível salvar o arquivo. ").size());
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Critical);
    QVERIFY(plataforma.enderecos.isEmpty());
    QVERIFY(j.barra->isHidden());
    QVERIFY(QFileInfo(caminho(QStringLiteral("uma-pasta"))).isDir());
}

void tst_reports::arquivoAntigoIntacto()
{
    if (geteuid() == 0)
        QSKIP("root writes into a read-only folder");
    PlataformaFalsa plataforma;
    const QString protegida = caminho(QStringLiteral("protegida"));
    QVERIFY(QDir().mkpath(protegida));
    const QString arquivo = protegida + QStringLiteral("/lista.txt");
    QFile antigo(arquivo);
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo");
    antigo.close();
    QFile::setPermissions(protegida, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    Janela j(DuasColunas, {{"7", "Ana"}});
    plataforma.textos.enqueue(arquivo);
    j.saida->TXT(TextosTeste);
    QFile::setPermissions(protegida, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(ler(arquivo), QByteArray("antigo"));
}

void tst_reports::falhaAoConcluir()
{
    // The folder goes away while the file is written: the commit fails and says why, and an old file
    // elsewhere (the one being replaced is gone with its folder) is never half-written.
    const QString sumida = caminho(QStringLiteral("sumida"));
    QVERIFY(QDir().mkpath(sumida));
    const QString erro = gravarArquivo(sumida + QStringLiteral("/lista.txt"), [&](QIODevice &arquivo) {
        arquivo.write("parte");
        QDir(sumida).removeRecursively();
    });
    QVERIFY(!erro.isEmpty());
    QVERIFY(!QFile::exists(sumida));

    const QString inteiro = caminho(QStringLiteral("inteiro.txt"));
    QVERIFY(gravarArquivo(inteiro, [](QIODevice &arquivo) { arquivo.write("novo"); }).isEmpty());
    QCOMPARE(ler(inteiro), QByteArray("novo"));
}

LUMARO_TEST_MAIN(tst_reports)
#include "tst_reports.moc"
