#!/usr/bin/env bash
# Regenerates assets/fonts/caption-sans-bold.ttf, the caption font the editor
# embeds for machines without its system font: DejaVu Sans Bold cut down to
# the characters the captions use, without hinting, with the name table (it
# carries the licence) and the legacy 'kern' table, which is what the caption
# layout reads for pair kerning.
#
# Needs Debian's fonts-dejavu-core and python3-fonttools; run on purpose only,
# the build uses the committed file.
set -euo pipefail
cd "$(dirname "$0")/../.."
source_font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
out=assets/fonts/caption-sans-bold.ttf
for need in "$source_font" /usr/bin/python3; do
  [ -e "$need" ] || { echo "missing $need (apt-get install --no-install-recommends fonts-dejavu-core python3-fonttools)" >&2; exit 1; }
done
# The distribution's Python, which has the fontTools package.
/usr/bin/python3 -m fontTools.subset "$source_font" \
  --text='0123456789 :-Semitones' \
  --legacy-kern --layout-features='' --drop-tables+=GPOS,GSUB,GDEF,FFTM \
  --no-hinting --name-IDs='*' --name-languages='*' --notdef-outline \
  --output-file="$out"
cp /usr/share/doc/fonts-dejavu-core/copyright assets/fonts/LICENSE-DejaVu.txt
echo "wrote $out"
