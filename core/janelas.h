#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class QAction;
class QComboBox;
class SeletorData;

// One open instance per window class: closing a window deletes it, so the next opening starts afresh.
namespace Janelas {

template <class T>
QPointer<T> &instancia()
{
    static QPointer<T> janela;
    return janela;
}

// The program's main window, whose screen the other windows open on; the application registers it.
void registrarPrincipal(QWidget *janela);

// Centres a window on the screen of the main window.
void centralizar(QWidget *janela);

} // namespace Janelas

// The open window of class T, or nullptr.
template <class T>
T *aberta()
{
    return Janelas::instancia<T>().data();
}

// Shows the open window of class T, creating it first when none is open.
template <class T>
T *mostrar()
{
    QPointer<T> &janela = Janelas::instancia<T>();
    if (!janela) {
        janela = new T;
        janela->setAttribute(Qt::WA_DeleteOnClose);
        Janelas::centralizar(janela);
    }
    janela->show();
    janela->raise();
    janela->activateWindow();
    return janela;
}

// A fixed-border window: title, close box and, when asked, the minimise button; never maximise.
void bordaFixa(QWidget *janela, bool minimizar);

// "ativo" keeps the window above the others, "desativo" takes that off; any other mode does nothing.
void NoTopo(const QString &modo, QWidget *janela);

// The always-on-top rule of an editor, kept from its state: on, except while its date picker has the
// focus, while one of its error messages is shown, and from its opening another window until the
// picker next loses the focus or an error message has been closed.
class TopoEditor : public QObject
{
public:
    TopoEditor(QWidget *editor, SeletorData *data);

    // Shows a save's error message (titled "Erro", error icon) with the editor off the top meanwhile.
    void mensagemErro(const QString &texto);
    void abriuOutraJanela();

private:
    void ajustarTopo();

    QWidget *m_editor;
    bool m_dataComFoco = false;
    bool m_mostrandoErro = false;
    bool m_outraJanela = false;
};

// What AbrirArquivo hands over: a "mailto:", "http:", "https:" or "file:" text as that address, any other
// text as the path of a local file, so that a stored text names no other kind of handler.
QUrl enderecoParaAbrir(const QString &arquivo);

// Hands a file path or an address to the desktop's default handler; failures are silent.
void AbrirArquivo(const QString &arquivo, QWidget *janela);

// Gives each toolbar button its key, which the window's handler dispatches on.
void definirChaves(std::initializer_list<std::pair<QAction *, const char *>> botoes);

// Runs the action of the first key, in the order given, that equals the clicked button's key; a key
// that matches none does nothing.
void despachar(const QAction *botao, std::initializer_list<std::pair<const char *, std::function<void()>>> acoes);

class QAbstractButton;
// An editor's keys: Enter that no field keeps (a one-line box, not a text of several lines) presses
// `confirmar`, or the button that has the focus; Esc presses `cancelar`.
void teclasDeEditor(QWidget *janela, QAbstractButton *confirmar, QAbstractButton *cancelar);

// Discards typed characters, so the box only changes by picking an item from its list.
void descartarTeclas(QComboBox *caixa);
