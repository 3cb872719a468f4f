#include "contatos.h"
#include "ponta.h"
#include "semear.h"

#include "banco.h"
#include "frmcontato.h"
#include "frmprincipal.h"
#include "janelas.h"
#include "linhas.h"
#include "listatabela.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTableView>

#include <sqlite3.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// lumaro-bench escala N: the figures a person meets with an agenda of N contacts, whatever its size:
// the first screen of the list (in a fresh process too), a keystroke on the full list, the memory
// the open list holds, a scroll to its end and middle, and a full pass in name order against one in
// table order. The agenda of N contacts is seeded once and kept in the user's cache folder.

namespace {

// Raised whenever semearContatos() writes other rows: a kept agenda of an older seed is seeded anew.
constexpr int VersaoSemente = 1;

// Runs of each side, an odd number: fewer where one run reads millions of rows.
int vezes(int n, int curto)
{
    return n <= 100000 ? curto : n <= 1000000 ? std::max(3, curto / 2 | 1) : std::min(curto, 3);
}

// The file's change counter (bytes 24 to 27 of its header): any write that commits moves it.
quint32 contadorDeMudancas(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(24))
        return 0;
    const QByteArray b = f.read(4);
    return b.size() == 4 ? quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 | quint32(quint8(b[2])) << 8 | quint8(b[3]) : 0;
}

// The same file under a second name: a hard link where the system gives one, else a copy.
void ligar(const QString &origem, const QString &destino)
{
    QFile::remove(destino);
    if (::link(QFile::encodeName(origem).constData(), QFile::encodeName(destino).constData()) != 0
        && !QFile::copy(origem, destino))
        qFatal("cannot place %s at %s", qPrintable(origem), qPrintable(destino));
}

// The agenda of `n` contacts kept in the cache folder, seeded there on the first run; it is then the
// local database of this run, under its name. Returns the kept file.
QString agendaGuardada(int n)
{
    const QString pasta = qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache"))
                          + QStringLiteral("/lumaro-bench");
    const QString guardada = pasta + QStringLiteral("/contatos-%1-semente%2-esquema%3.mdb").arg(n).arg(VersaoSemente).arg(Banco::VersaoEsquema);
    Banco::fechar();
    QDir().mkpath(QFileInfo(Banco::caminhoLocal()).absolutePath());
    if (QFileInfo::exists(guardada)) {
        std::printf("semente  guardada=%s\n", qPrintable(guardada));
    } else {
        QDir().mkpath(pasta);
        QFile::remove(Banco::caminhoLocal());
        QElapsedTimer relogio;
        relogio.start();
        semearContatos(n, 100);
        Banco::fechar();
        std::printf("semente  s=%.1f  mb=%.0f  guardada=%s\n", double(relogio.elapsed()) / 1000,
                    double(QFileInfo(Banco::caminhoLocal()).size()) / (1024 * 1024), qPrintable(guardada));
        // Under a passing name until it is whole, so an interrupted run leaves no half agenda kept.
        const QString passageira = guardada + QStringLiteral(".parcial");
        ligar(Banco::caminhoLocal(), passageira);
        if (!QFile::rename(passageira, guardada))
            qFatal("cannot keep %s", qPrintable(guardada));
    }
    std::fflush(stdout);
    ligar(guardada, Banco::caminhoLocal());
    return guardada;
}

void teclarComControle(QAbstractItemView *vista, int tecla)
{
    QKeyEvent pressionar(QEvent::KeyPress, tecla, Qt::ControlModifier);
    QKeyEvent soltar(QEvent::KeyRelease, tecla, Qt::ControlModifier);
    QCoreApplication::sendEvent(vista, &pressionar);
    QCoreApplication::sendEvent(vista, &soltar);
}

// The view at its top, its current row the first: a Ctrl+End or a scroll bar moved from there changes
// what it shows.
void aoTopo(QAbstractItemView *vista)
{
    teclarComControle(vista, Qt::Key_Home);
    vista->scrollToTop();
}

// The row at the top of what a view shows.
int linhaDoTopo(const QAbstractItemView *vista)
{
    return vista->indexAt(QPoint(1, 1)).row();
}

// One side's times of a first opening, read from the line its process printed.
struct Aberturas
{
    double primeira = 0;
    double segunda = 0;
};

// Runs `lumaro-bench escala-filho` with `argumentos` in a fresh process with folders of its own, the
// kept agenda `guardada` linked as its local database: nothing this run or another child knows about
// the file (that it was checked, its open connection) reaches it.
Aberturas aberturasEmFilho(const QString &guardada, const QStringList &argumentos)
{
    QTemporaryDir pasta;
    const QString dados = pasta.path() + QStringLiteral("/dados");
    const QString local = dados + u'/' + QDir(qEnvironmentVariable("XDG_DATA_HOME")).relativeFilePath(Banco::caminhoLocal());
    QDir().mkpath(QFileInfo(local).absolutePath());
    ligar(guardada, local);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("XDG_DATA_HOME"), dados);
    ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), pasta.path() + QStringLiteral("/config"));
    ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), pasta.path() + QStringLiteral("/cache"));
    QProcess filho;
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    filho.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("escala-filho")} + argumentos);
    if (!filho.waitForFinished(-1) || filho.exitStatus() != QProcess::NormalExit || filho.exitCode() != 0)
        qFatal("escala-filho %s failed", qPrintable(argumentos.join(u' ')));
    Aberturas a;
    if (std::sscanf(filho.readAllStandardOutput().constData(), "primeira=%lf segunda=%lf", &a.primeira, &a.segunda) != 2)
        qFatal("escala-filho %s printed no times", qPrintable(argumentos.join(u' ')));
    return a;
}

// abrir_lista_primeira and abrir_lista_segunda: the menu until the first screen is painted, in a
// process that opens the file for the first time, then again in the same process; the raw side opens
// the file through the C API, reads the first screen and paints it in a plain window, twice too.
void medirAberturas(int n, const QString &guardada, int tela, const QSize &tamanho)
{
    std::vector<Aberturas> nossas;
    std::vector<Aberturas> crus;
    const QStringList cru = {QStringLiteral("cru"), QString::number(tela), QString::number(tamanho.width()),
                             QString::number(tamanho.height())};
    for (int i = 0; i < vezes(n, 5); ++i) {
        nossas.push_back(aberturasEmFilho(guardada, {QStringLiteral("nosso")}));
        crus.push_back(aberturasEmFilho(guardada, cru));
    }
    auto mediana = [](std::vector<Aberturas> a, double Aberturas::*campo) {
        std::sort(a.begin(), a.end(), [campo](const Aberturas &x, const Aberturas &y) { return x.*campo < y.*campo; });
        return a[a.size() / 2].*campo;
    };
    Medida::imprimir(QStringLiteral("abrir_lista_primeira"), mediana(nossas, &Aberturas::primeira), mediana(crus, &Aberturas::primeira));
    Medida::imprimir(QStringLiteral("abrir_lista_segunda"), mediana(nossas, &Aberturas::segunda), mediana(crus, &Aberturas::segunda));
}

// The open list and the plain window beside it, both holding every row.
struct ListasAbertas
{
    frmcontato *janela;
    ListaTabela *lista;
    QLineEdit *busca;
    JanelaSimples *simples;
    const LinhasBrutas *todas;
};

// tecla_lista_cheia_*: a key typed into the empty search box of the list that holds every contact,
// until the filtered list's first screen is painted. The plain window holds every row too; on the
// key it lets them go and reads the first screen of the filter through the C API.
void medirTeclaNaListaCheia(const QString &nome, const ListasAbertas &l, QChar letra, const LeitorBruto &bruto, int n)
{
    EsperaPintura nossa(l.lista->objectName());
    EsperaPintura plana(VistaSimples);
    const std::vector<double> t = Medida::emTurnos(
        {{[&] {
              teclar(l.busca, letra);
              nossa.esperar();
          },
          [&] {
              definirBusca(l.busca, QString());
              l.janela->Carregartudo();
              esperarCarga(l.lista);
              assentar();
              nossa.armar(l.lista);
          }},
         {[&] {
              teclar(l.simples->busca(), letra);
              plana.esperar();
          },
          [&] {
              esperarCarga(l.lista);
              definirBusca(l.simples->busca(), QString());
              l.simples->modelo().definir(l.todas->copia());
              assentar();
              plana.armar(l.simples->vista());
          }}},
        vezes(n, 9));
    const int tela = primeiraTela(l.lista);
    conferir(qPrintable(nome), l.lista, bruto(filtroContatos("nome").constData(), padraoBusca(QString(letra)).constData(), tela), true);
    Medida::imprimir(nome, t[0], t[1]);
    // The window shows every contact again, as the next figures expect.
    definirBusca(l.busca, QString());
    l.janela->Carregartudo();
    esperarCarga(l.lista);
    l.simples->modelo().definir(l.todas->copia());
}

// rolar_*: `rolar` on the list holding every contact, from its top, until it is painted where it was
// sent; the plain window's view, holding every row, is scrolled alike. `conferir` checks where each
// view ended.
void medirRolagem(const QString &nome, const ListasAbertas &l, const std::function<void(QAbstractItemView *)> &rolar,
                  const std::function<void(QAbstractItemView *)> &conferirFim, int n)
{
    QAbstractItemView *plana = l.simples->vista();
    EsperaPintura espera(l.lista->objectName());
    EsperaPintura esperaPlana(VistaSimples);
    const std::vector<double> t = Medida::emTurnos({{[&] {
                                                         rolar(l.lista);
                                                         espera.esperar();
                                                     },
                                                     [&] {
                                                         aoTopo(l.lista);
                                                         assentar();
                                                         espera.armar();
                                                     }},
                                                    {[&] {
                                                         rolar(plana);
                                                         esperaPlana.esperar();
                                                     },
                                                     [&] {
                                                         aoTopo(plana);
                                                         assentar();
                                                         esperaPlana.armar();
                                                     }}},
                                                   vezes(n, 9));
    conferirFim(l.lista);
    conferirFim(plana);
    Medida::imprimir(nome, t[0], t[1]);
}

// The row `linha` of the list reads as the raw one.
void conferirLinha(const char *figura, const ListaTabela *lista, const LinhasBrutas &todas, int linha)
{
    const std::string_view nome = todas.texto(linha, 1);
    if (lista->chave(linha) != todas.chave(linha) || lista->texto(linha, 1) != QString::fromUtf8(nome.data(), qsizetype(nome.size())))
        qFatal("%s: row %d is not the raw one", figura, linha);
}

// memoria_lista_aberta, the keystrokes on the full list and the scrolls, on the list opened from the menu.
void medirListaAberta(int n, const LeitorBruto &bruto)
{
    frmprincipal principal;
    // What ran before gives its freed memory back first, so the list does not reuse it unseen.
    malloc_trim(0);
    const double antes = Medida::memoriaPrivadaMb();
    EsperaPintura abertura(QStringLiteral("lstcontato"));
    abertura.armar();
    principal.findChild<QAction *>(QStringLiteral("mnucadcontato"))->trigger();
    abertura.esperar();
    frmcontato *janela = aberta<frmcontato>();
    auto *lista = janela->findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    esperarCarga(lista);
    if (lista->contagem() != n)
        qFatal("listed %d of %d contacts", lista->contagem(), n);
    const double nossa = Medida::memoriaPrivadaMb() - antes;

    // The plain window, shown with every row, against the same measure.
    malloc_trim(0);
    const double antesCru = Medida::memoriaPrivadaMb();
    JanelaSimples simples(colunasContato(), lista->size());
    simples.modelo().definir(bruto(TodosContatos.constData(), nullptr, -1));
    EsperaPintura plana(VistaSimples);
    simples.show();
    plana.esperar();
    const double crua = Medida::memoriaPrivadaMb() - antesCru;
    Medida::imprimirMemoria(QStringLiteral("memoria_lista_aberta"), nossa, crua);
    conferir("memoria_lista_aberta", lista, simples.modelo().linhas());
    const LinhasBrutas todas = simples.modelo().linhas().copia();

    auto *campo = janela->findChild<QComboBox *>(QStringLiteral("cbotipo"));
    campo->setCurrentText(QStringLiteral("Nome do contato"));
    const int tela = primeiraTela(lista);
    const QByteArray sql = filtroContatos("nome");
    QObject::connect(simples.busca(), &QLineEdit::textChanged, &simples, [&](const QString &texto) {
        simples.modelo().definir(LinhasBrutas());
        simples.modelo().definir(bruto(sql.constData(), padraoBusca(texto).constData(), tela));
    });

    const ListasAbertas abertas{janela, lista, janela->findChild<QLineEdit *>(QStringLiteral("txtbusca")), &simples, &todas};
    // "q" is in the rare surname only, "a" in nearly every name.
    medirTeclaNaListaCheia(QStringLiteral("tecla_lista_cheia_rara"), abertas, u'q', bruto, n);
    medirTeclaNaListaCheia(QStringLiteral("tecla_lista_cheia_comum"), abertas, u'a', bruto, n);

    medirRolagem(
        QStringLiteral("rolar_fim"), abertas, [](QAbstractItemView *vista) { teclarComControle(vista, Qt::Key_End); },
        [&](QAbstractItemView *vista) {
            // Only the rows count: a plain table's Ctrl+End also goes to the last column.
            const QRect ultima = vista->visualRect(vista->model()->index(n - 1, 0));
            if (ultima.bottom() < 0 || ultima.top() >= vista->viewport()->height())
                qFatal("rolar_fim: %s does not show its last row", qPrintable(vista->objectName()));
            if (vista == lista)
                conferirLinha("rolar_fim", lista, todas, n - 1);
        },
        n);
    medirRolagem(
        QStringLiteral("rolar_meio"), abertas,
        [](QAbstractItemView *vista) { vista->verticalScrollBar()->setValue(vista->verticalScrollBar()->maximum() / 2); },
        [&](QAbstractItemView *vista) {
            const int topo = linhaDoTopo(vista);
            if (std::abs(topo - n / 2) > n / 20 + tela)
                qFatal("rolar_meio: %s shows row %d at its top, of %d", qPrintable(vista->objectName()), topo, n);
            if (vista == lista)
                conferirLinha("rolar_meio", lista, todas, topo);
        },
        n);
    janela->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Whether the file `parte` is, byte for byte, a part of the file `todo`, starting where its first
// line is.
bool contido(const QString &parte, const QString &todo)
{
    QFile p(parte);
    QFile t(todo);
    if (!p.open(QIODevice::ReadOnly) || !t.open(QIODevice::ReadOnly))
        return false;
    const QByteArray primeira = p.readLine();
    const qsizetype inicio = t.read(1 << 20).indexOf(primeira);
    if (primeira.isEmpty() || inicio < 0 || !p.seek(0) || !t.seek(inicio))
        return false;
    while (!p.atEnd())
        if (const QByteArray bloco = p.read(1 << 20); t.read(bloco.size()) != bloco)
            return false;
    return true;
}

// passagem_*: every contact exported as text in name order through the window (its full list, then
// its TXT export), against a raw program that reads the same rows in the same order and writes the
// same table, and against that raw program reading the rows in the table's own order.
void medirPassagens(int n, sqlite3 *arquivo)
{
    QTemporaryDir pasta;
    const QString nosso = pasta.filePath(QStringLiteral("nosso.txt"));
    const QString cru = pasta.filePath(QStringLiteral("cru.txt"));
    const QString crua = pasta.filePath(QStringLiteral("tabela.txt"));
    std::vector<std::string> cabecalhos;
    for (const Coluna &c : colunasContato())
        cabecalhos.push_back(c.cabecalho.toStdString());
    qint64 emOrdem = 0;
    qint64 naTabela = 0;
    auto passagemCrua = [&](const char *sql, const QString &caminho, qint64 &bytes) {
        bytes = txtBruto(contatosBrutos(arquivo, sql, nullptr, -1), cabecalhos, caminho);
    };

    auto janela = std::make_unique<frmcontato>();
    Medida::salvarEm(nosso);
    malloc_trim(0);
    const std::vector<double> t = Medida::emTurnos(
        {{[&] {
             janela->Carregartudo();
             janela->TXT();
         }},
         {[&] { passagemCrua(TodosContatos.constData(), cru, emOrdem); }},
         {[&] { passagemCrua("select * from agenda", crua, naTabela); }}},
        vezes(n, 5));
    Medida::salvarEm(QString());
    if (!contido(cru, nosso))
        qFatal("passagem_nome: the raw table is not the one exported");
    if (emOrdem != naTabela)
        qFatal("passagem_tabela: %lld bytes in table order, %lld in name order", naTabela, emOrdem);
    Medida::imprimir(QStringLiteral("passagem_nome_txt"), t[0], t[1]);
    Medida::imprimir(QStringLiteral("passagem_nome_contra_tabela"), t[0], t[2]);
    Medida::imprimir(QStringLiteral("passagem_nome_crua_contra_tabela"), t[1], t[2]);
    std::printf("passagem  linhas=%d  txt_mb=%.0f\n", n, double(emOrdem) / (1024 * 1024));
}

} // namespace

int benchEscala(int n)
{
    const QString guardada = agendaGuardada(n);
    const quint32 contador = contadorDeMudancas(guardada);
    sqlite3 *arquivo = Medida::abrirBruto(Banco::caminhoLocal());
    const LeitorBruto bruto = [arquivo](const char *sql, const char *parametro, int limite) {
        return contatosBrutos(arquivo, sql, parametro, limite);
    };

    // The size of the first screen, from an opening untimed.
    int tela = 0;
    QSize tamanho;
    {
        frmprincipal principal;
        EsperaPintura pintura(QStringLiteral("lstcontato"));
        pintura.armar();
        principal.findChild<QAction *>(QStringLiteral("mnucadcontato"))->trigger();
        QAbstractItemView *lista = pintura.esperar();
        tela = primeiraTela(lista);
        tamanho = lista->size();
        lista->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    medirAberturas(n, guardada, tela, tamanho);
    medirListaAberta(n, bruto);
    medirPassagens(n, arquivo);

    sqlite3_close(arquivo);
    Banco::fechar();
    // Every figure only reads: a kept agenda that changed is not one to measure again.
    if (contadorDeMudancas(guardada) != contador) {
        QFile::remove(guardada);
        qFatal("the kept agenda %s was written; it is seeded anew next time", qPrintable(guardada));
    }
    return 0;
}

// escala-filho nosso | cru TELA LARGURA ALTURA: the local database's contact list opened twice in this
// fresh process (its folders set by aberturasEmFilho()), from the main window's menu (nosso) or as a plain window that reads its first screen
// through the C API (cru), printing "primeira=MS segunda=MS".
int benchEscalaFilho(const QStringList &argumentos)
{
    Aberturas a;
    if (argumentos.value(0) == QLatin1String("nosso")) {
        frmprincipal principal;
        QAction *menu = principal.findChild<QAction *>(QStringLiteral("mnucadcontato"));
        EsperaPintura nossa(QStringLiteral("lstcontato"));
        QAbstractItemView *pintada = nullptr;
        auto abrir = [&] {
            nossa.armar();
            menu->trigger();
            pintada = nossa.esperar();
        };
        a.primeira = Medida::milissegundos(abrir, 1);
        pintada->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        assentar();
        a.segunda = Medida::milissegundos(abrir, 1);
    } else {
        const int tela = argumentos.value(1).toInt();
        const QSize tamanho(argumentos.value(2).toInt(), argumentos.value(3).toInt());
        sqlite3 *arquivo = nullptr;
        EsperaPintura plana(VistaSimples);
        auto abrir = [&] {
            plana.armar();
            if (!arquivo)
                arquivo = Medida::abrirBruto(Banco::caminhoLocal());
            auto *janela = new JanelaSimples(colunasContato(), tamanho);
            janela->setAttribute(Qt::WA_DeleteOnClose);
            janela->modelo().definir(contatosBrutos(arquivo, TodosContatos.constData(), nullptr, tela));
            janela->show();
            plana.esperar()->window()->close();
        };
        a.primeira = Medida::milissegundos(abrir, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        assentar();
        a.segunda = Medida::milissegundos(abrir, 1);
        sqlite3_close(arquivo);
    }
    std::printf("primeira=%.3f segunda=%.3f\n", a.primeira, a.segunda);
    return 0;
}
