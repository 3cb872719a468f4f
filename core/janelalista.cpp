#include "janelalista.h"

#include "janelas.h"
#include "listatabela.h"
#include "plataforma.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>

namespace {

// The keys desktop programs give these actions, shown in the pop-up menu. The buttons' tips keep their
// own texts.
QKeySequence atalho(const QAction *acao)
{
    const QString chave = acao->data().toString();
    if (chave == QLatin1String("novo"))
        return QKeySequence(QKeySequence::New);
    if (chave == QLatin1String("remover"))
        return QKeySequence(QKeySequence::Delete);
    if (chave == QLatin1String("imprimir"))
        return QKeySequence(QKeySequence::Print);
    if (chave == QLatin1String("fechar"))
        return QKeySequence(Qt::CTRL | Qt::Key_W);
    return {};
}

// `contexto` Qt::WidgetShortcut shows the key without binding it, for a second action of the same key.
void darAtalho(QAction *acao, Qt::ShortcutContext contexto)
{
    const QKeySequence tecla = atalho(acao);
    if (tecla.isEmpty())
        return;
    acao->setShortcut(tecla);
    acao->setShortcutContext(contexto);
}

} // namespace

void JanelaLista::ligar(ListaTabela *lista, QToolBar *barra, Chaves botoes, Chaves entradas,
                        std::initializer_list<QAction *> extras)
{
    m_lista = lista;
    definirChaves(botoes);
    for (const auto &[acao, chave] : botoes)
        darAtalho(acao, Qt::WindowShortcut);
    connect(barra, &QToolBar::actionTriggered, this, &JanelaLista::acionar);
    connect(lista, &ListaTabela::duploClique, this, &JanelaLista::editar);
    connect(&m_mudancas, &QTimer::timeout, this, &JanelaLista::conferirMudancas);
    if (entradas.size() == 0)
        return;

    definirChaves(entradas);
    for (const auto &[acao, chave] : entradas)
        darAtalho(acao, Qt::WidgetShortcut);
    auto *mnupopup = new QMenu(this);
    mnupopup->setObjectName(QStringLiteral("mnupopup"));
    const auto grupo = [&entradas, mnupopup](std::initializer_list<const char *> chaves) {
        for (const char *chave : chaves)
            for (const auto &[acao, chaveDaAcao] : entradas)
                if (qstrcmp(chave, chaveDaAcao) == 0)
                    mnupopup->addAction(acao);
    };
    grupo({"novo", "editar", "remover"});
    mnupopup->addSeparator();
    grupo({"imprimir", "html", "txt"});
    if (extras.size() > 0) {
        mnupopup->addSeparator();
        mnupopup->addActions(QList<QAction *>(extras));
    }
    for (const auto &[acao, chave] : entradas)
        connect(acao, &QAction::triggered, this, [this, acao = acao] { acionar(acao); });
    lista->definirMenu(mnupopup);
}

void JanelaLista::acionar(const QAction *acao)
{
    despachar(acao, {
                        {"novo", [this] { adicionar(); }},
                        {"editar", [this] { editar(); }},
                        {"remover", [this] { remover(); }},
                        {"txt", [this] { TXT(); }},
                        {"html", [this] { HTML(); }},
                        {"imprimir", [this] { Imprimir(); }},
                        {"fechar", [this] { close(); }},
                    });
}

void JanelaLista::remover()
{
    const int linha = m_lista ? m_lista->selecionada() : -1;
    if (linha < 0)
        return;
    if (Plataforma::atual().mensagem(this,
                                     QStringLiteral("Tem certeza que deseja remover o item selecionado do banco de dados?"),
                                     QStringLiteral("Remover"), QMessageBox::Question,
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    excluir(linha);
    Carregartudo();
}

void JanelaLista::excluir(int)
{
}

namespace {
// How often an open list asks whether another connection saved.
constexpr int IntervaloMudancasMs = 1000;
} // namespace

void JanelaLista::carregarLista(const std::optional<ConsultaLista> &consulta, Leitor leitor)
{
    m_consulta = consulta;
    m_leitor = std::move(leitor);
    // Looked at before the read: a save that comes after it shows at the next look.
    Banco::mudouDesde(m_marca);
    if (m_consulta)
        m_lista->carregar(*m_consulta, m_leitor);
    else
        m_lista->limpar();
    if (!m_mudancas.isActive())
        m_mudancas.start(IntervaloMudancasMs);
}

void JanelaLista::conferirMudancas()
{
    // Never under the person's hands: not while the list still reads, nor while a dialog or message
    // box of ours, the list's pop-up menu or a drop-down is open.
    if (!isVisible() || !m_consulta || m_lista->carregando() || QApplication::activeModalWidget()
        || QApplication::activePopupWidget() || !Banco::mudouDesde(m_marca))
        return;
    const Banco::Atualizacao atualizacao;
    bool valida = false;
    if (m_lista->recarregar(*m_consulta, m_leitor, &valida))
        return;
    // Another user's lock passes: the rows shown stay, and the next look tries again. Any other
    // failure was told, and the list shows nothing, as after a load that failed.
    if (atualizacao.travou() || !valida)
        m_marca = {};
    else
        m_lista->limpar();
}
