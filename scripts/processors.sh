# processors.sh: sourced by the scripts that build, test or release
# bondscope for several processors; reads scripts/processors.tsv (the one
# place they are named) and offers:
#
#   processor_rows              the table's rows, without comments, one per
#                               line: PROCESSOR SYSTEM DEBIAN TRIPLE QEMU
#                               TEST DEB ARCHIVE FILE...
#   processor_field SYSTEM PROCESSOR COLUMN
#                               one column of one row (COLUMN: debian,
#                               triple, qemu, test, deb, archive, file)
#   release_rows                what a release holds, one file a line:
#                               KIND PRESET SYSTEM PROCESSOR, KIND one of
#                               deb, tarball, zip, page (the page's
#                               preset is web; its system and processor -)
#   release_file_name KIND SYSTEM PROCESSOR VERSION
#                               the file's name in dist/
processors_table=$(dirname "${BASH_SOURCE[0]}")/processors.tsv

processor_rows() {
  grep -v -e '^#' -e '^[[:space:]]*$' "$processors_table"
}

processor_field() {
  local want_system=$1 want_processor=$2 column=$3
  local processor system debian triple qemu test deb archive file
  while read -r processor system debian triple qemu test deb archive file; do
    [ "$system" = "$want_system" ] && [ "$processor" = "$want_processor" ] ||
      continue
    case $column in
      debian) echo "$debian" ;;
      triple) echo "$triple" ;;
      qemu) echo "$qemu" ;;
      test) echo "$test" ;;
      deb) echo "$deb" ;;
      archive) echo "$archive" ;;
      file) echo "$file" ;;
      *)
        echo "processor_field: no column $column" >&2
        return 2
        ;;
    esac
    return 0
  done < <(processor_rows)
  echo "processor_field: no $want_system row for $want_processor" >&2
  return 1
}

release_rows() {
  local processor system debian triple qemu test deb archive file
  while read -r processor system debian triple qemu test deb archive file; do
    [ "$deb" = - ] || echo "deb $deb $system $processor"
    if [ "$archive" != - ]; then
      if [ "$system" = windows ]; then
        echo "zip $archive $system $processor"
      else
        echo "tarball $archive $system $processor"
      fi
    fi
  done < <(processor_rows)
  echo "page web - -"
}

release_file_name() {
  local kind=$1 system=$2 processor=$3 version=$4
  case $kind in
    deb) echo "bondscope_${version}_$(processor_field "$system" "$processor" debian).deb" ;;
    tarball) echo "bondscope-$version-$system-$processor.tar.gz" ;;
    zip) echo "bondscope-$version-$system-$processor.zip" ;;
    page) echo "bondscope-$version.html" ;;
    *)
      echo "release_file_name: no kind $kind" >&2
      return 2
      ;;
  esac
}
