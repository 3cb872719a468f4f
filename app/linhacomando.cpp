#include "linhacomando.h"

#include "configuracoes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

LinhaDeComando erro(const QString &texto)
{
    return {LinhaDeComando::Acao::Erro, QStringLiteral("lumaro: %1\n").arg(texto)};
}

LinhaDeComando erroDeUso(const QString &texto)
{
    return erro(texto + QStringLiteral("\nUse \"lumaro --help\" para ver as opções."));
}

} // namespace

LinhaDeComando lerLinhaDeComando(const QStringList &argumentos)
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

    if (!opcoes.parse(argumentos))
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
        if (!arquivo.isFile())
            return erro(QStringLiteral("o arquivo %1 não foi encontrado.")
                            .arg(QDir::toNativeSeparators(arquivo.filePath())));
        Configuracoes::sobreporBanco(arquivo.absoluteFilePath());
    }
    return {};
}
