# Windows has no /dev/stdin; Wine shows it as a device, which has no
# positions, so the source is refused with the search's seek error before
# standard output is looked at.  The card stays untouched all the same.
/^== source \/dev\/stdin on the card, standard output read-write onto it$/{
n
s/.*/bondscope: Fatal error in fseek(): Illegal seek/
}
