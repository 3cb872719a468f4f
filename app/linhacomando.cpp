/*
 * Turns the raw bytes of the command line into a decision for this run. semOpcoesDoQt drops Qt's
 * own options, and lerLinhaDeComando parses what is left into an answer: run, print a text, or
 * fail with one. Nothing here prints or exits; the answer goes back to the caller. The bytes are
 * kept beside their decoded text, because a file name that is not UTF-8 can be recognized only in
 * them.
 */
#include "linhacomando.h"

#include "configuracoes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <sys/stat.h>

namespace {

LinhaDeComando erro(const QString &texto)
{
    return {LinhaDeComando::Acao::Erro, QStringLiteral("lumaro: %1\n").arg(texto)};
}

LinhaDeComando erroDeUso(const QString &texto)
{
    return erro(texto + QStringLiteral("\nUse \"lumaro --help\" para ver as opções."));
}

// The bytes typed for the last --banco, as the parser reads it: "--banco ARQUIVO" or "--banco=ARQUIVO".
QByteArray valorBruto(const QList<QByteArray> &argumentos)
{
    QByteArray valor;
    // Entry 0 is the program's name. A later --banco replaces an earlier one, as in
    // QCommandLineParser::value, and "--" ends the options.
    for (qsizetype i = 1; i < argumentos.size(); ++i) {
        if (argumentos[i] == "--")
            break;
        if (argumentos[i] == "--banco" && i + 1 < argumentos.size())
            valor = argumentos[++i];
        else if (argumentos[i].startsWith("--banco="))
            valor = argumentos[i].mid(8);
    }
    return valor;
}

// A name that is not UTF-8 has no path of its own in the program, which names files as text.
bool arquivoComNomeForaDoUtf8(const QByteArray &nome)
{
    struct stat dados;
    // Decoding replaces a byte that is not UTF-8, so encoding again gives other bytes than those
    // typed; a UTF-8 name comes back unchanged and needs no stat. stat then looks for a regular
    // file under the bytes as typed.
    return QFile::encodeName(QFile::decodeName(nome)) != nome && ::stat(nome.constData(), &dados) == 0
           && S_ISREG(dados.st_mode);
}

} // namespace

LinhaDeComando lerLinhaDeComando(const QList<QByteArray> &argumentos)
{
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(
        QStringLiteral("Agenda pessoal e profissional: contatos, compromissos, anotações e aniversariantes."));
    const QCommandLineOption ajuda({QStringLiteral("h"), QStringLiteral("help")},
                                   QStringLiteral("Mostra esta ajuda e sai."));
    const QCommandLineOption versao({QStringLiteral("v"), QStringLiteral("version")},
                                    QStringLiteral("Mostra a versão do programa e sai."));
    const QCommandLineOption banco(QStringLiteral("banco"),
                                   QStringLiteral("Usa o banco de dados ARQUIVO só nesta execução, sem mudar as "
                                                  "configurações guardadas."),
                                   QStringLiteral("ARQUIVO"));
    opcoes.addOptions({ajuda, versao, banco});

    QStringList textos;
    for (const QByteArray &argumento : argumentos)
        textos << QFile::decodeName(argumento);
    // parse reports a failure instead of ending the program as process would. From here the order
    // decides: a bad option wins over help, help over version, and both over a stray argument or
    // --banco.
    if (!opcoes.parse(textos))
        return erroDeUso(opcoes.errorText());
    if (opcoes.isSet(ajuda))
        return {LinhaDeComando::Acao::Mostrar, opcoes.helpText()};
    if (opcoes.isSet(versao))
        return {LinhaDeComando::Acao::Mostrar,
                QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion() + u'\n'};
    if (!opcoes.positionalArguments().isEmpty())
        return erroDeUso(QStringLiteral("argumento inesperado: %1").arg(opcoes.positionalArguments().constFirst()));

    if (opcoes.isSet(banco)) {
        // Told here, where the path was typed, rather than later in a message box.
        const QFileInfo arquivo(opcoes.value(banco));
        // The encoding is looked at before the plain "not found" below, which would be misleading
        // for a file that does exist under the typed bytes.
        if (!arquivo.isFile() && arquivoComNomeForaDoUtf8(valorBruto(argumentos)))
            return erro(QStringLiteral("o nome do arquivo %1 não está em UTF-8, e o Lumaro só abre arquivos com "
                                       "nomes em UTF-8; renomeie o arquivo para usá-lo.")
                            .arg(QDir::toNativeSeparators(arquivo.filePath())));
        if (!arquivo.isFile())
            return erro(QStringLiteral("o arquivo %1 não foi encontrado.")
                            .arg(QDir::toNativeSeparators(arquivo.filePath())));
        // Made absolute so that a later change of the working directory cannot point it elsewhere.
        Configuracoes::sobreporBanco(arquivo.absoluteFilePath());
    }
    return {};
}

QList<QByteArray> semOpcoesDoQt(const QList<QByteArray> &argumentos)
{
    // The options QGuiApplication, QApplication and the X11 platform read, with one dash or two.
    static const QSet<QByteArray> comValor = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session",
                                             "display", "geometry", "style", "stylesheet", "title", "name",
                                             "visual", "ncols", "cmap", "im", "inputstyle"};
    static const QSet<QByteArray> semValor = {"reverse", "widgetcount", "nograb", "dograb", "sync",
                                             "testability", "qmljsdebugger"};
    QList<QByteArray> restantes;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QByteArray &argumento = argumentos[i];
        // The program's name, plain arguments and a lone "-" are kept.
        if (i == 0 || argumento.size() < 2 || argumento[0] != '-') {
            restantes << argumento;
            continue;
        }
        if (argumento == "--") {
            // The "--" goes along with what follows it, because the parser still needs it to see
            // where the options end.
            restantes << argumentos.mid(i);
            break;
        }
        const QByteArray nome = argumento.mid(argumento.startsWith("--") ? 2 : 1).split('=').constFirst();
        if (semValor.contains(nome))
            continue;
        if (comValor.contains(nome)) {
            // In "-platform xcb" the value is the next argument and is skipped too;
            // "-style=Fusion" carries its own, so nothing more is dropped. When the option comes
            // last, the extra step just ends the loop.
            if (!argumento.contains('='))
                ++i;
            continue;
        }
        restantes << argumento;
    }
    return restantes;
}
