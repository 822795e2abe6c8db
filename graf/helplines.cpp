// The line editor's key help, shown in HelpWindow on F1. Code page 865; the
// bytes 17 and 196 draw the Backspace key (an arrowhead and a line), 27 and
// 26 the Left and Right arrows.
#include "graf/lineedit.h"

namespace graf {

const char* const HelpLineTexts[8] = {
    "<HOME>  mark\x9B" "r til tekststart",
    "<END>   mark\x9B" "r til tekstslut",
    "<DEL>   slet tegn p\x86 mark\x9B" "rens plads",
    "<INS>   skift mellem overskriv og inds\x91" "t",
    "<^Y>    slet linie fra mark\x9B" "rens plads",
    "<\x11\xC4>    slet tegn til venstre FOR mark\x9B" "r",
    "<\x1B>     ryk mark\x9B" "r en plads til venstre",
    "<\x1A>     ryk mark\x9B" "r en plads til h\x9B" "jre",
};

}  // namespace graf
