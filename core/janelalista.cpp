#include "janelalista.h"

#include "janelas.h"
#include "listatabela.h"
#include "plataforma.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

void JanelaLista::ligar(ListaTabela *lista, QToolBar *barra, Chaves botoes, Chaves entradas,
                        std::initializer_list<QAction *> extras)
{
    m_lista = lista;
    definirChaves(botoes);
    connect(barra, &QToolBar::actionTriggered, this, &JanelaLista::acionar);
    connect(lista, &ListaTabela::duploClique, this, &JanelaLista::editar);
    if (entradas.size() == 0)
        return;

    definirChaves(entradas);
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
    if (m_lista)
        m_lista->concluir();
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
