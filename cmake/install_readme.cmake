# Installs README.md (SRC) as DEST: its commands name the installed program
# and examples (DIR/bin/..., DIR/share/doc/sorvanelix/examples/...) instead of
# those of the build folder. DIR stays a word: an installation may move.
file(READ ${SRC} text)
# The source tree's first steps (setup.sh, test.sh) are not part of an
# installation: the installed text starts from the installed program.
string(REGEX REPLACE "<!-- source tree: first steps -->.*<!-- end of the source tree's first steps -->"
       "This is the installed copy: `DIR/bin/sorvanelix-script DIR/share/doc/sorvanelix/examples/hello_dialog.js` runs \
the first example, and `DIR/bin/sorvanelix-script --help` lists the program's options. The scripts that build and \
test the system (`scripts/setup.sh`, `scripts/test.sh`) are in its source tree." text "${text}")
string(REPLACE "`./build/bin/sorvanelix-script examples/" "`DIR/bin/sorvanelix-script DIR/share/doc/sorvanelix/examples/" text "${text}")
string(REPLACE "./build/bin/sorvanelix-script examples/" "DIR/bin/sorvanelix-script DIR/share/doc/sorvanelix/examples/" text "${text}")
string(REPLACE "./build/bin/" "DIR/bin/" text "${text}")
file(WRITE ${DEST} "${text}")
