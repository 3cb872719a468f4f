/*
 * Shared behaviour for the program's windows: where they open, which frame they have, when they
 * stay above the others, and how keys and toolbar buttons reach their handlers. The registered
 * main window is kept globally and decides the screen used for centring. TopoEditor gathers its
 * flags into one decision and applies it through NoTopo. The key handlers are event filters owned
 * by the widget they watch, and the keys stored by definirChaves are read back by despachar.
 */
#include "janelas.h"

#include "plataforma.h"
#include "seletordata.h"

#include <QAbstractButton>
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
// A QPointer turns null when the main window is destroyed, so centralizar then falls back to the
// primary screen.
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
    // On an available area of 1920 by 1040 starting at 0,0, a 400 by 300 frame lands with its
    // corner at 760,370.
    QRect area = janela->frameGeometry();
    area.moveCenter(tela->availableGeometry().center());
    janela->move(area.topLeft());
}

} // namespace Janelas

void bordaFixa(QWidget *janela, bool minimizar)
{
    // Only the window type survives from the old flags, so a stay-on-top hint set earlier is lost.
    // setWindowFlags also hides a window already shown: call this before show() and before NoTopo.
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
    // Before the first show there may be no system window yet; the flags stored on the widget are
    // then used when it is created.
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

// The flag goes up before the box opens, so that the editor does not cover it. Closing the box
// also forgets another window opened earlier, so only a focused date picker still keeps the editor
// down.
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
    // Made absolute against the current directory, as a relative path such as "fotos/ana.jpg"
    // would give a URL without a full location.
    return QUrl::fromLocalFile(QFileInfo(arquivo).absoluteFilePath());
}

void AbrirArquivo(const QString &arquivo, QWidget *)
{
    Plataforma::atual().abrirEndereco(enderecoParaAbrir(arquivo));
}

namespace {

class TeclasDeEditor : public QObject
{
public:
    TeclasDeEditor(QWidget *janela, QAbstractButton *confirmar, QAbstractButton *cancelar)
        : QObject(janela), m_confirmar(confirmar), m_cancelar(cancelar)
    {
    }

protected:
    // Only what reaches the window itself: a field that uses the key keeps it.
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (objeto != parent() || evento->type() != QEvent::KeyPress)
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        // Enter on the numeric keypad carries KeypadModifier and must still count; with Ctrl,
        // Shift or Alt the key is left alone.
        if (tecla->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (tecla->key() == Qt::Key_Escape) {
            m_cancelar->click();
            return true;
        }
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        auto *focado = qobject_cast<QAbstractButton *>(static_cast<QWidget *>(parent())->focusWidget());
        (focado ? focado : m_confirmar.data())->click();
        return true;
    }

private:
    QPointer<QAbstractButton> m_confirmar;
    QPointer<QAbstractButton> m_cancelar;
};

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
        // Letters, digits and the space are swallowed; arrows have no text and Enter or Tab give
        // control characters, so the keyboard can still move through the list.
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

void teclasDeEditor(QWidget *janela, QAbstractButton *confirmar, QAbstractButton *cancelar)
{
    janela->installEventFilter(new TeclasDeEditor(janela, confirmar, cancelar));
}

void descartarTeclas(QComboBox *caixa)
{
    caixa->installEventFilter(new FiltroTeclas(caixa));
}
