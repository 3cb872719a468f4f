#include "janelas.h"

#include "plataforma.h"
#include "seletordata.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

namespace Janelas {

namespace {
QPointer<QWidget> janelaPrincipal;
}

void registrarPrincipal(QWidget *janela)
{
    janelaPrincipal = janela;
}

void centralizar(QWidget *janela)
{
    QScreen *tela = janelaPrincipal ? janelaPrincipal->screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    // A window sized by its layout takes that size now, so that it is centred as it will be shown.
    if (janela->layout() && janela->layout()->sizeConstraint() == QLayout::SetFixedSize)
        janela->adjustSize();
    QRect area = janela->frameGeometry();
    area.moveCenter(tela->availableGeometry().center());
    janela->move(area.topLeft());
}

} // namespace Janelas

void bordaFixa(QWidget *janela, bool minimizar)
{
    Qt::WindowFlags flags = (janela->windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint
                            | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags.setFlag(Qt::WindowMinimizeButtonHint, minimizar);
    janela->setWindowFlags(flags);
}

void NoTopo(const QString &modo, QWidget *janela)
{
    bool topo;
    if (modo == QLatin1String("ativo"))
        topo = true;
    else if (modo == QLatin1String("desativo"))
        topo = false;
    else
        return;
    if (!janela || janela->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topo)
        return;
    // Told to the window system directly, so the window is neither hidden nor moved.
    Qt::WindowFlags flags = janela->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, topo);
    janela->overrideWindowFlags(flags);
    if (QWindow *janelaSistema = janela->windowHandle())
        janelaSistema->setFlags(flags);
}

TopoEditor::TopoEditor(QWidget *editor, SeletorData *data) : QObject(editor), m_editor(editor)
{
    connect(data, &SeletorData::focoEntrou, this, [this] {
        m_dataComFoco = true;
        ajustarTopo();
    });
    connect(data, &SeletorData::focoSaiu, this, [this] {
        m_dataComFoco = false;
        m_outraJanela = false;
        ajustarTopo();
    });
    ajustarTopo();
}

void TopoEditor::mensagemErro(const QString &texto)
{
    m_mostrandoErro = true;
    ajustarTopo();
    Plataforma::atual().mensagem(m_editor, texto, QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
    m_mostrandoErro = false;
    m_outraJanela = false;
    ajustarTopo();
}

void TopoEditor::abriuOutraJanela()
{
    m_outraJanela = true;
    ajustarTopo();
}

void TopoEditor::ajustarTopo()
{
    const bool embaixo = m_dataComFoco || m_mostrandoErro || m_outraJanela;
    NoTopo(embaixo ? QStringLiteral("desativo") : QStringLiteral("ativo"), m_editor);
}

QUrl enderecoParaAbrir(const QString &arquivo)
{
    static const QRegularExpression endereco(QStringLiteral("^(mailto:|https?://|file://)"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (endereco.match(arquivo).hasMatch())
        return QUrl(arquivo, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath());
}

void AbrirArquivo(const QString &arquivo, QWidget *)
{
    Plataforma::atual().abrirEndereco(enderecoParaAbrir(arquivo));
}

namespace {

class FiltroTeclas : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        return !tecla->text().isEmpty() && tecla->text().at(0).isPrint();
    }
};

} // namespace

void definirChaves(std::initializer_list<std::pair<QAction *, const char *>> botoes)
{
    for (const auto &[botao, chave] : botoes)
        botao->setData(QString::fromLatin1(chave));
}

void despachar(const QAction *botao, std::initializer_list<std::pair<const char *, std::function<void()>>> acoes)
{
    const QString chave = botao->data().toString();
    for (const auto &[candidata, acao] : acoes) {
        if (chave == QLatin1String(candidata)) {
            acao();
            return;
        }
    }
}

void descartarTeclas(QComboBox *caixa)
{
    caixa->installEventFilter(new FiltroTeclas(caixa));
}
