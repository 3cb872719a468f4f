/*
 * Carries out the program's contact with the system and the person: dialogs, starting programs,
 * the clock and printing, all reached through one replaceable global object. The message and input
 * boxes are built by free functions, and the methods here only run them and turn the outcome into
 * a return value. Both ways of printing wrap a QPrinter in a FolhasImpressora, through which the
 * caller's function asks for each further page. The preview paints on the full sheet, direct
 * printing on the printable area alone.
 */
#include "plataforma.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
PlataformaReal real;
// Never null, so atual() can dereference it unchecked. Not owned either: an installed object must
// stay alive until another instalar() call replaces it.
Plataforma *instalada = &real;
}

Plataforma &Plataforma::atual()
{
    return *instalada;
}

void Plataforma::instalar(Plataforma *plataforma)
{
    instalada = plataforma ? plataforma : &real;
}

std::unique_ptr<QMessageBox> caixaMensagem(QWidget *pai, const QString &texto, const QString &titulo,
                                           QMessageBox::Icon icone, QMessageBox::StandardButtons botoes)
{
    auto caixa = std::make_unique<QMessageBox>(icone, titulo, texto, botoes, pai);
    // The default, Qt::AutoText, would render a text that looks like HTML as markup.
    caixa->setTextFormat(Qt::PlainText);
    return caixa;
}

std::unique_ptr<QInputDialog> caixaEntrada(QWidget *pai, const QString &pergunta, const QString &titulo,
                                           const QString &proposto)
{
    auto caixa = std::make_unique<QInputDialog>(pai);
    caixa->setWindowTitle(titulo);
    caixa->setInputMode(QInputDialog::TextInput);
    // The label has to exist before the loop below can find it, so the loop comes after this call.
    caixa->setLabelText(pergunta);
    caixa->setTextValue(proposto);
    // The dialog offers no text format of its own: its one label is the question.
    for (QLabel *rotulo : caixa->findChildren<QLabel *>())
        rotulo->setTextFormat(Qt::PlainText);
    return caixa;
}

QMessageBox::StandardButton PlataformaReal::mensagem(QWidget *pai, const QString &texto, const QString &titulo,
                                                     QMessageBox::Icon icone, QMessageBox::StandardButtons botoes)
{
    return static_cast<QMessageBox::StandardButton>(caixaMensagem(pai, texto, titulo, icone, botoes)->exec());
}

QString PlataformaReal::entrada(QWidget *pai, const QString &pergunta, const QString &titulo,
                                const QString &proposto)
{
    const auto caixa = caixaEntrada(pai, pergunta, titulo, proposto);
    // Accepting an empty line also gives an empty string, so isEmpty() does not tell it from a
    // cancel.
    return caixa->exec() == QDialog::Accepted ? caixa->textValue() : QString();
}

QString PlataformaReal::arquivoAbrir(QWidget *pai, const QString &titulo, const QString &filtro,
                                     const QString &nome)
{
    // Qt takes `nome` as the starting path: a directory in it opens there, and a file name is
    // preselected.
    return QFileDialog::getOpenFileName(pai, titulo, nome, filtroQt(filtro));
}

QString PlataformaReal::arquivoSalvar(QWidget *pai, const QString &titulo, const QString &filtro,
                                      const QString &nome)
{
    return QFileDialog::getSaveFileName(pai, titulo, nome, filtroQt(filtro));
}

bool PlataformaReal::abrirEndereco(const QUrl &endereco)
{
    // True means that the desktop took the request, not that the page was shown.
    return endereco.isValid() && QDesktopServices::openUrl(endereco);
}

bool PlataformaReal::iniciarPrograma(const QStringList &candidatos)
{
    for (const QString &nome : candidatos) {
        // The first name found settles the result: if it fails to start, the later ones are not
        // tried.
        const QString caminho = QStandardPaths::findExecutable(nome);
        if (!caminho.isEmpty())
            return QProcess::startDetached(caminho, {});
    }
    return false;
}

void PlataformaReal::bipe()
{
    QApplication::beep();
}

QDateTime PlataformaReal::agora()
{
    return QDateTime::currentDateTime();
}

FolhasImpressora::FolhasImpressora(QPrinter &impressora, bool folhaInteira) : m_impressora(impressora)
{
    // This changes the caller's printer, and the setting outlasts this object.
    m_impressora.setFullPage(folhaInteira);
}

QPaintDevice *FolhasImpressora::dispositivo()
{
    return &m_impressora;
}

bool FolhasImpressora::novaPagina()
{
    return m_impressora.newPage();
}

void PlataformaReal::visualizarImpressao(QWidget *pai, const std::function<void(Folhas &)> &pintar,
                                         const std::function<void()> &semImpressora)
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setFullPage(true);
    QPrintPreviewDialog previa(&impressora, pai);
    // Runs again for each repaint the preview asks for, so `pintar` must be able to start over
    // from the first page. Capturing by reference holds because exec() below blocks until the
    // preview closes.
    QObject::connect(&previa, &QPrintPreviewDialog::paintRequested, &previa, [&pintar](QPrinter *destino) {
        FolhasImpressora folhas(*destino);
        pintar(folhas);
    });
    // The preview's own print button goes through here first, to say when there is no printer; its
    // print dialog then still offers a PDF file as the output.
    const QString imprimir = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction *acao : previa.findChildren<QAction *>()) {
        if (acao->text() != imprimir)
            continue;
        // Without this the dialog's own handler would run as well, and one click would print
        // twice.
        QObject::disconnect(acao, &QAction::triggered, nullptr, nullptr);
        QObject::connect(acao, &QAction::triggered, &previa, [&previa, &semImpressora] {
            if (QPrinterInfo::availablePrinters().isEmpty())
                semImpressora();
            // The slot is private to Qt's dialog, so it is called by name, which the compiler does
            // not check.
            QMetaObject::invokeMethod(&previa, "_q_print");
        });
    }
    previa.exec();
}

bool PlataformaReal::imprimirNaPadrao(const std::function<bool(QPainter &, Folhas &)> &escrever)
{
    const QPrinterInfo padrao = QPrinterInfo::defaultPrinter();
    if (padrao.isNull())
        return false;
    QPrinter impressora(padrao, QPrinter::HighResolution);
    return imprimirDocumento(impressora, escrever);
}

bool imprimirDocumento(QPrinter &impressora, const std::function<bool(QPainter &, Folhas &)> &escrever)
{
    // Built before the painter begins, so that the painter's origin is already that of the
    // printable area.
    FolhasImpressora folhas(impressora, false);
    QPainter pintor;
    if (!pintor.begin(&impressora))
        return false;
    if (!escrever(pintor, folhas)) {
        // Pages already written are not sent: a half list on paper reads like a whole one.
        impressora.abort();
        return false;
    }
    // end() finishes the document, so the printer's state is read only after it.
    return pintor.end() && impressora.printerState() != QPrinter::Error;
}

QString filtroQt(const QString &filtro)
{
    const QStringList partes = filtro.split(u'|');
    QStringList entradas;
    // Parts are taken in pairs and a last one without a partner is dropped: "A|*.a|B" splits into
    // 3 parts, i = 2 fails 3 < 3, and the result is "A (*.a)".
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        // A description that already names its patterns, "Textos(*.txt)", is shown as it stands.
        if (partes[i].endsWith(u')') && partes[i].contains(u'(')) {
            entradas << partes[i];
            continue;
        }
        QString padroes = partes[i + 1];
        // Qt separates the patterns of one filter by spaces, and whole filters by ";;".
        padroes.replace(u';', u' ');
        entradas << partes[i] + QStringLiteral(" (") + padroes + u')';
    }
    return entradas.join(QStringLiteral(";;"));
}
