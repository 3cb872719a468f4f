#include "frmprincipal.h"
#include "janelas.h"
#include "linhacomando.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace {

// The standard buttons read "Sim" / "Não", and the dialogs and the command line speak Portuguese.
void traduzir(QCoreApplication &app, QTranslator &traducao)
{
    if (traducao.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traducao);
}

// Prints what the command line asked for instead of a run; the exit code.
int responder(const LinhaDeComando &linha)
{
    const bool falhou = linha.acao == LinhaDeComando::Acao::Erro;
    std::fputs(linha.texto.toLocal8Bit().constData(), falhou ? stderr : stdout);
    return falhou ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Lumaro"));
    QCoreApplication::setApplicationName(QStringLiteral("Lumaro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMARO_VERSAO));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QTranslator traducao;

    // Help, the version and a wrong option are answered without a display, which a terminal may lack;
    // read again once the translation is in.
    const QList<QByteArray> semQt = semOpcoesDoQt(QList<QByteArray>(argv, argv + argc));
    if (lerLinhaDeComando(semQt).acao != LinhaDeComando::Acao::Executar) {
        QCoreApplication app(argc, argv);
        traduzir(app, traducao);
        return responder(lerLinhaDeComando(semQt));
    }

    QApplication app(argc, argv);
    app.setDesktopFileName(QStringLiteral("lumaro"));
    traduzir(app, traducao);
    // argv as typed, less what Qt took: a file name need not be UTF-8.
    const LinhaDeComando linha = lerLinhaDeComando(QList<QByteArray>(argv, argv + argc));
    if (linha.acao != LinhaDeComando::Acao::Executar)
        return responder(linha);

    // Without a desktop theme (or with the bare fallback) the icons come from Adwaita.
    const QString tema = QIcon::themeName();
    if (tema.isEmpty() || tema == QLatin1String("hicolor")) {
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << QStringLiteral("/usr/share/icons"));
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }

    frmprincipal principal;
    app.setWindowIcon(QIcon(QStringLiteral(":/lumaro.svg")));
    Janelas::centralizar(&principal);
    principal.showMaximized();
    return app.exec();
}
